// The private escapes' gate and table: an application switches the private
// escapes on and off through the gate, asks which of them this driver offers
// and checks that it talks to this driver; every private-escape handler asks
// the table whether its escape is usable for the device.
#pragma once

#include "platform/wintypes.h"

struct RmPDEV;

// One row of the table (20 bytes as the application receives it).
struct RmPrivateEscapeEntry {
  WORD id;
  WORD escape;
  DWORD min_version;
  DWORD flags;
  DWORD limit_a;
  DWORD limit_b;
};

// Private ids.
inline constexpr WORD kRmPrivatePrivateGate = 0x1101;
inline constexpr WORD kRmPrivateDirectBlt = 0x1102;
inline constexpr WORD kRmPrivatePageColorMode = 0x1103;
inline constexpr WORD kRmPrivateLayout = 0x1104;
inline constexpr WORD kRmPrivateHvbInteraction = 0x1108;
inline constexpr WORD kRmPrivateJobOwner = 0x1110;
inline constexpr WORD kRmPrivateAccountId = 0x1111;
inline constexpr WORD kRmPrivateJobOwnerPassword = 0x1112;
inline constexpr WORD kRmPrivateBillingId = 0x1113;
inline constexpr WORD kRmPrivateBillingPassword = 0x1114;
inline constexpr WORD kRmPrivateLoginName = 0x1115;
inline constexpr WORD kRmPrivateDocName = 0x1116;

// What the gate's sub-function 0x6585 answers: "EPVQ" in memory.
inline constexpr DWORD kRmPrivateGateSignature = 0x51565045;

// 0 when the escape is usable for the device (the row copied out), -1
// otherwise.
int RmQueryPrivateEscape(RmPDEV* pdev, WORD id, RmPrivateEscapeEntry* out);
// 1 done; -1 no PDEV, no input or a missing output; -2 unknown sub-function;
// -3 the asked escape is not usable; -4 a wrong input or output size.
int RmPrivateGateEscape(RmPDEV* pdev, DWORD input_size, const void* input, DWORD output_size, void* output);
// Whether the description is of this driver's PCL family ("pfsst_FeatureSet"
// "QV" and a "PDLKind" other than "PS").
bool RmIsQvPclDevice(RmPDEV* pdev);
