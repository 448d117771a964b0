// The SNMP version and user-based security settings of one context: the
// library's configured defaults (ktd_internal.h, Settings) overridden by the
// caller's KTDUSMSettings record at each discovery and attach.
#pragma once

#include <cstdint>

#include "prnmgr/api/ktd_option.h"

class CKTDPluginUSM final : public IKTDPluginUSM {
 public:
  CKTDPluginUSM();

  void apply_settings(std::int32_t version, const KTDUSMSettings* settings) override;
  void release() override { delete this; }
  std::int32_t get_version() const override { return version_; }
  const char* get_user_name() const override { return user_name_; }
  std::int32_t get_security_level() const override { return security_level_; }
  std::int32_t get_auth_protocol() const override { return auth_protocol_; }
  std::int32_t get_priv_protocol() const override { return priv_protocol_; }
  const char* get_auth_pass_phrase() const override { return auth_pass_phrase_; }
  const char* get_priv_pass_phrase() const override { return priv_pass_phrase_; }
  const char* get_extra() const override { return extra_; }

  // True when every text of the record ends within its field (a record that
  // does not is refused, never cut).
  static bool RecordValid(const KTDUSMSettings* settings);

 private:
  ~CKTDPluginUSM() override;
  void reset();

  std::int32_t version_ = -1;
  char user_name_[64] = {};
  std::int32_t security_level_ = 2;
  std::int32_t auth_protocol_ = 1;
  std::int32_t priv_protocol_ = 1;
  char auth_pass_phrase_[64] = {};
  char priv_pass_phrase_[64] = {};
  char extra_[512] = {};
};
