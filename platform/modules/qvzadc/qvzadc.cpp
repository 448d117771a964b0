// qvzadc.dll: the device-configuration library's entry points, forwarded to
// the platform library (plat::devconfig), which answers from the scenario
// the tests or the host set.
#include <cstdint>

#include "platform/devconfig.h"

// Unmangled, exported names let a program that loads the library at run time find these functions
// by string.
#define QV_EXPORT extern "C" __attribute__((visibility("default")))

// The handle returned here is the platform library's own pointer. The other entry points pass it
// back unchanged, so it must come from this call and not be used after QVZADC_CloseDevice.
QV_EXPORT void* QVZADC_OpenDevice(const char* resource_module, const char* device_module, void* reserved) {
  return plat::devconfig::OpenDevice(resource_module, device_module, reserved);
}
QV_EXPORT int QVZADC_CloseDevice(void* device) { return plat::devconfig::CloseDevice(device); }
QV_EXPORT int QVZADC_SelectDevice(void* device, HWND owner, const char* port, const char* driver,
                                  const char* sys_object_id) {
  return plat::devconfig::SelectDevice(device, owner, port, driver, sys_object_id);
}
QV_EXPORT int QVZADC_SetAttribute(void* device, const char* name, const void* value) {
  return plat::devconfig::SetAttribute(device, name, value);
}
QV_EXPORT int QVZADC_GetValueBoolean(void* device, const char* name, WORD index, std::int16_t* value) {
  return plat::devconfig::GetValueBoolean(device, name, index, value);
}
QV_EXPORT int QVZADC_GetValueInteger(void* device, const char* name, WORD index, std::int32_t* value) {
  return plat::devconfig::GetValueInteger(device, name, index, value);
}
// The signature carries no buffer length, so the platform call cannot be told how much room there
// is; the caller has to supply a buffer large enough for the value.
QV_EXPORT int QVZADC_GetValueString(void* device, const char* name, WORD index, char* buffer) {
  return plat::devconfig::GetValueString(device, name, index, buffer);
}
QV_EXPORT int QVZADC_GetNumberOfInputTrayInfo(void* device, std::uint32_t* count) {
  return plat::devconfig::GetNumberOfInputTrayInfo(device, count);
}
// The index is a WORD while the count is 32 bits wide, so only indexes 0 to 65535 can be asked
// for.
QV_EXPORT int QVZADC_GetInputTrayInfo(void* device, WORD index, BYTE* record) {
  return plat::devconfig::GetInputTrayInfo(device, index, record);
}
// Goes to a separate platform call, so pair this count with QVZADC_GetInputTrayInfoEx and not with
// the plain record getter.
QV_EXPORT int QVZADC_GetNumberOfInputTrayInfoEx(void* device, std::uint32_t* count) {
  return plat::devconfig::GetNumberOfInputTrayInfoEx(device, count);
}
QV_EXPORT int QVZADC_GetInputTrayInfoEx(void* device, WORD index, BYTE* record) {
  return plat::devconfig::GetInputTrayInfoEx(device, index, record);
}
QV_EXPORT int QVZADC_GetCharSet(void* device, std::int32_t reserved, std::int32_t* charset) {
  return plat::devconfig::GetCharSet(device, reserved, charset);
}
