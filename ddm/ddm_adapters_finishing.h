// The finishing and page-layout adapters: staple and punch positions as
// 16-bit position codes, the staple and punch choices of mixed-size jobs,
// punching, folding, offset stacking, separators, the binding-margin edge,
// centring, N-up order, poster and booklet, and the orientation of mixed
// jobs.  Several combine two features into one value or read another ID
// through the manager before they decide.
#pragma once

#include "ddm/ddm_adapter.h"

namespace Qvpf {

// "OffsetStacking": 331 between jobs or sets, 474 between pages or copies.
class CDdmAdpt_OffsetCatch : public CDdmAdpt_MultiIDs {
 public:
  explicit CDdmAdpt_OffsetCatch(IDeviceModelMgr* manager);
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
};

// "SeparatorOptions": 1313 separator sheets, 441 printed separators.
class CDdmAdpt_SeparatorOptions : public CDdmAdpt_MultiIDs {
 public:
  explicit CDdmAdpt_SeparatorOptions(IDeviceModelMgr* manager);
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
};

// "CenterMargin": 1291 centring on, 1292 automatic.
class CDdmAdpt_CenterMargin : public CDdmAdpt_MultiIDs {
 public:
  explicit CDdmAdpt_CenterMargin(IDeviceModelMgr* manager);
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
};

// "FoldingType": 448 the fold kind, 450 the side (0 inside, 1 outside).
class CDdmAdpt_FoldingType : public CDdmAdpt_MultiIDs {
 public:
  explicit CDdmAdpt_FoldingType(IDeviceModelMgr* manager);
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;

 private:
  // Writes the inside row of the fold kind moved on by the side.
  HRESULT WriteFold(DEVMODEW* devmode, DWORD size, int kind, int side);
};

// Adapters of one ID with a fixed list of values.
class CDdmAdpt_Finishing : public CDdmAdapter {
 public:
  CDdmAdpt_Finishing(IDeviceModelMgr* manager, int data_type, unsigned byte_size, WORD id)
      : CDdmAdapter(manager, data_type, byte_size), id_(id) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.push_back(id_); }

 protected:
  WORD Id() const { return id_; }

 private:
  WORD id_;
};

// ID 264: "MultipleUp" with "ImageOrder"; a write sets "ImageOrder" only.
class CDdmAdpt_NupType : public CDdmAdpt_Finishing {
 public:
  explicit CDdmAdpt_NupType(IDeviceModelMgr* manager) : CDdmAdpt_Finishing(manager, kDdmTypePickOne, 2, 264) {}
  // Listed unless "PDLKind" is "PS" with "OSType" other than "WindowsVista".
  void GetIDList(std::vector<WORD>& ids) override;
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
  bool GetOptionValues(WORD id, std::vector<int>& values) override;
};

// ID 445: the kind of punching.
class CDdmAdpt_PunchHoleSetting : public CDdmAdpt_Finishing {
 public:
  explicit CDdmAdpt_PunchHoleSetting(IDeviceModelMgr* manager) : CDdmAdpt_Finishing(manager, kDdmTypePickOne, 0, 445) {}
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
  bool GetOptionValues(WORD id, std::vector<int>& values) override;
};

// ID 1360: coil punching with tabs.
class CDdmAdpt_UseTabCoatPaper : public CDdmAdpt_Finishing {
 public:
  explicit CDdmAdpt_UseTabCoatPaper(IDeviceModelMgr* manager) : CDdmAdpt_Finishing(manager, kDdmTypeInteger, 0, 1360) {}
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
  bool GetOptionValues(WORD id, std::vector<int>& values) override;
};

// ID 344: the punch position code.
class CDdmAdpt_PunchEdge : public CDdmAdpt_Finishing {
 public:
  explicit CDdmAdpt_PunchEdge(IDeviceModelMgr* manager) : CDdmAdpt_Finishing(manager, kDdmTypePickOne, 0, 344) {}
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
  bool GetOptionValues(WORD id, std::vector<int>& values) override;
};

// ID 326: the staple position code.
class CDdmAdpt_StapleEdge : public CDdmAdpt_Finishing {
 public:
  explicit CDdmAdpt_StapleEdge(IDeviceModelMgr* manager) : CDdmAdpt_Finishing(manager, kDdmTypePickOne, 0, 326) {}
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
  bool GetOptionValues(WORD id, std::vector<int>& values) override;
};

// ID 325: the binding-margin edge (0 none, 1 to 4), kept in ID 267.
class CDdmAdpt_MarginEdge : public CDdmAdpt_Finishing {
 public:
  explicit CDdmAdpt_MarginEdge(IDeviceModelMgr* manager) : CDdmAdpt_Finishing(manager, kDdmTypePickOne, 0, 325) {}
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
  bool GetOptionValues(WORD id, std::vector<int>& values) override;
};

// ID 342: the staple kind of a mixed-size job.
class CDdmAdpt_MixStaple : public CDdmAdpt_Finishing {
 public:
  explicit CDdmAdpt_MixStaple(IDeviceModelMgr* manager) : CDdmAdpt_Finishing(manager, kDdmTypePickOne, 0, 342) {}
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
  bool GetOptionValues(WORD id, std::vector<int>& values) override;
};

// ID 343: punching of a mixed-size job; read-only.
class CDdmAdpt_MixPunch : public CDdmAdpt_Finishing {
 public:
  explicit CDdmAdpt_MixPunch(IDeviceModelMgr* manager) : CDdmAdpt_Finishing(manager, kDdmTypePickOne, 0, 343) {}
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW*, DWORD, WORD, int) override { return S_OK; }
  bool GetOptionValues(WORD id, std::vector<int>& values) override;
};

// ID 321: none, poster or booklet.
class CDdmAdpt_PageComposeType : public CDdmAdpt_Finishing {
 public:
  explicit CDdmAdpt_PageComposeType(IDeviceModelMgr* manager) : CDdmAdpt_Finishing(manager, kDdmTypePickOne, 0, 321) {}
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
  bool GetOptionValues(WORD id, std::vector<int>& values) override;
};

// ID 328: the page orientation of a mixed job, by model family.
class CDdmAdpt_MixPageOrientation : public CDdmAdpt_Finishing {
 public:
  explicit CDdmAdpt_MixPageOrientation(IDeviceModelMgr* manager)
      : CDdmAdpt_Finishing(manager, kDdmTypePickOne, 0, 328) {}
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
  bool GetOptionValues(WORD id, std::vector<int>& values) override;
};

}  // namespace Qvpf
