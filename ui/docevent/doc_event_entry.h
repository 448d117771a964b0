// The plug-in's single entry for the printing system's document events: the
// events it asks for (QUERYFILTER), one handler per printer handle from
// CREATEDCPRE to DELETEDC in the process-wide map, and every other event
// routed to its printer handle's handler.  While a handler lives it holds a
// load reference on the plug-in's library.
//
// InstallDocEvents installs the entry as the shell's document-event handler
// (IOemUI::DocumentEvent calls it).
#pragma once

#include "platform/wintypes.h"

struct IUnknown;

namespace Qvpf {

class CDocEvent;

// The mutexes whose presence makes the plug-in ask for DOCUMENTEVENT_ESCAPE
// (another program holds them; nothing here makes them).
inline constexpr const WCHAR* kEscapeMutexPostScript = u"Local\\Mutex for DDM IF";
inline constexpr const WCHAR* kEscapeMutexUnidrv = u"Local\\Mutex for UniDrv DDM IF";

// Driver kinds: the core that published its helper.
inline constexpr int kDriverKindPostScript = 1;
inline constexpr int kDriverKindUnidrv = 3;

// The result for the printing system: 1 success, 0 not handled, -1 failure,
// or what the handler answered.
// Installs HandleDocumentEvent as the shell's document-event handler, after
// the services of the layers below (InstallWatermarks).  Called once by
// every program that links the layer; calling it again changes nothing.
void InstallDocEvents();

INT HandleDocumentEvent(HANDLE printer, HDC dc, INT event, ULONG in_size, PVOID in, ULONG out_size, PVOID out,
                        IUnknown* core_helper, int driver_kind);

// A new handler for the kind, registered under the printer handle (replacing
// one there) and pinning the library; null when it cannot be made.
CDocEvent* CreateDocEvent(HANDLE printer, int driver_kind);
// Removes and deletes the printer handle's handler; the caller holds
// DocEventLock.  False when there was none.
bool DeleteDocEvent(HANDLE printer);
// The printer handle's handler, or null (for tests and the host).
CDocEvent* FindDocEvent(HANDLE printer);

}  // namespace Qvpf
