/*
 * Keeps one set of SNMP version and SNMPv3 user settings. Defaults come from ReadSettings through
 * reset, and apply_settings lays the usable fields of a caller's record over them one at a time,
 * so an unusable field costs only itself. RecordValid instead judges the texts of a record as a
 * whole.
 */
#include "prnmgr/api/ktd_usm.h"

#include "prnmgr/api/ktd_internal.h"

namespace {

bool IsCode(std::int32_t value) { return value >= 0 && value <= 2; }

}  // namespace

CKTDPluginUSM::CKTDPluginUSM() { reset(); }

CKTDPluginUSM::~CKTDPluginUSM() {
  ktd::Wipe(auth_pass_phrase_, sizeof auth_pass_phrase_);
  ktd::Wipe(priv_pass_phrase_, sizeof priv_pass_phrase_);
}

void CKTDPluginUSM::reset() {
  ktd::Settings defaults;
  ktd::ReadSettings(&defaults);
  // Outside the accepted codes 0 to 2, so it marks a version not yet chosen.
  version_ = -1;
  ktd::CopyText(user_name_, defaults.user_name);
  security_level_ = defaults.security_level;
  auth_protocol_ = defaults.auth_protocol;
  priv_protocol_ = defaults.priv_protocol;
  ktd::CopyText(auth_pass_phrase_, defaults.auth_pass_phrase);
  ktd::CopyText(priv_pass_phrase_, defaults.priv_pass_phrase);
  ktd::CopyText(extra_, nullptr);
  ktd::WipeSettings(&defaults);
}

// Checks only that each text ends within its field; codes out of range and empty texts pass.
bool CKTDPluginUSM::RecordValid(const KTDUSMSettings* r) {
  return r != nullptr && ktd::Terminated(r->user_name, sizeof r->user_name) &&
         ktd::Terminated(r->auth_pass_phrase, sizeof r->auth_pass_phrase) &&
         ktd::Terminated(r->priv_pass_phrase, sizeof r->priv_pass_phrase) && ktd::Terminated(r->extra, sizeof r->extra);
}

void CKTDPluginUSM::apply_settings(std::int32_t version, const KTDUSMSettings* r) {
  // Starting from the defaults keeps values of an earlier record from lingering. A null record
  // then changes the version alone.
  reset();
  if (IsCode(version)) version_ = version;
  if (r == nullptr) return;
  // Texts are taken only when they end within their field; the copies never
  // run past it.
  if (r->user_name[0] != '\0' && ktd::Terminated(r->user_name, sizeof r->user_name))
    ktd::CopyText(user_name_, r->user_name);
  // A level of 5, say, is skipped and the default level stays.
  if (IsCode(r->security_level)) security_level_ = r->security_level;
  if (IsCode(r->auth_protocol)) auth_protocol_ = r->auth_protocol;
  if (IsCode(r->priv_protocol)) priv_protocol_ = r->priv_protocol;
  if (r->auth_pass_phrase[0] != '\0' && ktd::Terminated(r->auth_pass_phrase, sizeof r->auth_pass_phrase))
    ktd::CopyText(auth_pass_phrase_, r->auth_pass_phrase);
  if (r->priv_pass_phrase[0] != '\0' && ktd::Terminated(r->priv_pass_phrase, sizeof r->priv_pass_phrase))
    ktd::CopyText(priv_pass_phrase_, r->priv_pass_phrase);
  if (r->extra[0] != '\0' && ktd::Terminated(r->extra, sizeof r->extra)) ktd::CopyText(extra_, r->extra);
}
