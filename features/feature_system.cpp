/*
 * Answers a few fixed questions about the machine and the driver through the ordinary feature
 * interface. The base class refuses attributes and writes and sends a plain read to
 * ReadOptionFromDevmode, where each derived class works out its value and ignores the devmode.
 * Values and option lists come from the same constant tables, so an answered text is also one of
 * the listed options.
 */
#include "features/feature_system.h"

#include "common/library_binder.h"
#include "common/os_generation.h"
#include "devmodel/device_model_container.h"
#include "platform/sysinfo.h"

namespace Qvpf {
namespace {

// Indexed by generation minus 1, so the order matters: generation 4 gives entry 3, "WindowsVista".
constexpr const char* kOsTypes[] = {"Windows2000", "WindowsXP", "Windows2003", "WindowsVista", "Windows10OrLater"};
constexpr const char* kCpuTypes[] = {"Intelx86", "AMD64"};
constexpr const char* kPluginTypes[] = {"PScript", "UniDrv"};

// The count is deduced from the array type, so it follows the table when entries are added. The
// tables are static, and the answered pointers stay valid.
template <std::size_t N>
HRESULT AnswerList(const char* const (&list)[N], const char* const** options, DWORD* count) {
  if (!options || !count) return E_INVALIDARG;
  *options = list;
  *count = static_cast<DWORD>(N);
  return S_OK;
}

}  // namespace

HRESULT CFeature_System::GetOptionAttribute(const char*, const char*, DWORD*, const BYTE**, DWORD*, WORD) {
  return E_FAIL;
}

HRESULT CFeature_System::ReadFeatureAttribute(const char*, DWORD*, const BYTE**, DWORD*) { return E_FAIL; }

HRESULT CFeature_System::WriteOptions(DEVMODEW*, DWORD, BOOL, const PRINT_FEATURE_OPTION*, DWORD, DWORD*, DWORD*) {
  return E_FAIL;
}

HRESULT CFeature_System::WriteOption(const char*, DWORD*) { return E_FAIL; }

HRESULT CFeature_System::ReadOption(const char** option) { return ReadOptionFromDevmode(nullptr, 0, option); }

HRESULT CFeature_OSType::ReadOptionFromDevmode(const DEVMODEW*, DWORD, const char** option) {
  if (!option) return E_INVALIDARG;
  const int generation = GetOsGeneration();
  // Keeps the table index within 0 to 4.
  if (generation < 1 || generation > 5) return E_FAIL;
  *option = kOsTypes[generation - 1];
  return S_OK;
}

HRESULT CFeature_OSType::LoadOptionList(const char* const** options, DWORD* count) {
  return AnswerList(kOsTypes, options, count);
}

HRESULT CFeature_CPUType::ReadOptionFromDevmode(const DEVMODEW*, DWORD, const char** option) {
  if (!option) return E_INVALIDARG;
  SYSTEM_INFO info{};
  {
    CLibraryBinder kernel(u"Kernel32.dll");
    if (!kernel) return E_FAIL;
    using NativeInfo = void (*)(LPSYSTEM_INFO);
    // In a 32-bit process on 64-bit Windows, GetSystemInfo describes the emulated x86 processor,
    // while the native call gives the real one. The plain call is only the fallback.
    if (auto native = kernel.Find<NativeInfo>("GetNativeSystemInfo")) {
      native(&info);
    } else {
      GetSystemInfo(&info);
    }
  }
  switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_INTEL:
      *option = kCpuTypes[0];
      return S_OK;
    case PROCESSOR_ARCHITECTURE_AMD64:
      *option = kCpuTypes[1];
      return S_OK;
    default:
      return E_FAIL;
  }
}

HRESULT CFeature_CPUType::LoadOptionList(const char* const** options, DWORD* count) {
  return AnswerList(kCpuTypes, options, count);
}

// Overrides GetOptions itself rather than LoadOptionList, and ignores the flags.
HRESULT CFeature_PluginType::GetOptions(const char* const** options, DWORD* count, DWORD) {
  return AnswerList(kPluginTypes, options, count);
}

HRESULT CFeature_PluginType::ReadOptionFromDevmode(const DEVMODEW*, DWORD, const char** option) {
  if (!option) return E_INVALIDARG;
  *option = Container() && Container()->IsGpd() ? kPluginTypes[1] : kPluginTypes[0];
  return S_OK;
}

}  // namespace Qvpf
