// The sample printer's state kept between host runs, as a spooler keeps it:
// the spooler and the registry stand-ins live in memory, so each run brings
// back what the runs before it stored in the drive folder
// ("C:\ProgramData\qvhost\printer-state.tsv"); when a command ends, what it
// changed is stored again.  What travels: the printer's data (every key and
// value below it), its default devmode, the user's document devmode, the
// user-added forms and the current user's registry (favourites, watermarks,
// custom forms and the other per-user keys of the printer).
//
// The file holds one line per item, fields separated by tabs, names and
// data in hexadecimal:
//   data  <key path as UTF-16 hex>  <value name as UTF-16 hex>  <type>  <bytes>
//   user  <key path below HKCU>     <value name>                <type>  <bytes>
//   devmode  printer|user  <bytes>
//   form  <name>  <width> <length> <left> <top> <right> <bottom>   (thousandths of a mm)
// The file is kept as tools/qvhost/kept_file.h says (locked from the
// restore to the store, written whole or not at all); a file with a line that
// does not read so is set aside as a damaged one.
#pragma once

#include <string>

#include "platform/wintypes.h"

namespace qvhost {

// Brings back the stored state onto the printer just set up (nothing on a
// fresh drive or after a damaged file was set aside) and remembers it; the
// state stays locked for this command until StoreChangedPrinterState.  False,
// with `*error`, when the state is not to be had (locked by another command
// past the wait, or unreadable).
bool RestorePrinterState(const std::u16string& printer, std::string* error);
// When a printer was set up in this run and its state is no longer what was
// brought back: stores it.  Run once, when a command ends; the commands that
// change the printer say what they stored.  False (with a message on
// standard error, the old state kept) when it cannot be written.
bool StoreChangedPrinterState();
// Removes the stored state and the host's other kept files; the next command
// starts on a fresh printer (waiting for a command that holds the state).
// False when something could not be removed.
bool ResetPrinterState();

}  // namespace qvhost
