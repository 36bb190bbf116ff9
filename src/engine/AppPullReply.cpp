#include "engine/AppPullReply.h"

#include <algorithm>

namespace tessaly {

namespace {
constexpr std::size_t kLeastRecordBytes = 1u << 20;
}  // namespace

bool ReadPullReply(const std::string& aReply, const char* aMember, bool aRenameWxApp, TVqObject& aRespond,
                   std::vector<bool>& aMissing, std::string& aErro) {
  TVqReadRules rules;
  if (aRenameWxApp)
    rules.Renames = {
        {"pos_wxapp_master", "pos_master"}, {"pos_wxapp_detail", "pos_detail"}, {"pos_wxapp_pay", "pos_pay"}};
  rules.MissingIn = std::string("oResult.") + aMember;
  rules.Missing = &aMissing;
  // Orders and members that carry at least a sheet or member number take under five times
  // their text; six times leaves the whole reading within eight times the page, and the least
  // bound holds thousands of records.
  rules.MaxRecordBytes = std::max<std::size_t>(kLeastRecordBytes, 6 * aReply.size());
  aMissing.clear();
  return ReadVqObject(aReply, aRespond, aErro, rules);
}

}  // namespace tessaly
