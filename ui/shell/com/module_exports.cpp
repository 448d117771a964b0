// The user-interface plug-in's export besides its COM entry points: an empty
// function that other components of the product look up by name to tell this
// module from others of the same name.
#define QVUI_EXPORT extern "C" __attribute__((visibility("default")))

QVUI_EXPORT void Tx_NotStealModule() {}
