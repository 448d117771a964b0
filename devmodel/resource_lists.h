// The resource-library lists that a description names, read for the
// resource handler (common/resource_handler.h), which remembers them per
// description.  A description names a list by a top-level keyword
// ("*DefaultStringDLL:", "*DefaultLayoutDLL:") whose value is an option of the
// feature "RESDLL"; that option's "*Name:" is the comma-separated list.
#pragma once

#include <string>

namespace Qvpf {

class CDeviceDescription_PlugIn;
class CDXDAccess;

// The library list of kind u"String" or u"Layout" of the accessor's
// description, read through the accessor once per description and
// remembered (RememberLibraryList).
bool ResolveResourceDllName(CDXDAccess& access, const std::u16string& kind, std::u16string& out);
// The "*Name:" of the option of feature "RESDLL" that the top-level keyword
// names, converted from UTF-8.
bool ReadLibraryListKeyword(CDXDAccess& access, const std::string& keyword, std::u16string& out);
// The same over a temporary accessor of the description: the reader that
// descriptions give the resource handler (SetLibraryListReader).
bool ReadDescriptionLibraryList(CDeviceDescription_PlugIn* description, const std::string& keyword,
                                std::u16string& out);

}  // namespace Qvpf
