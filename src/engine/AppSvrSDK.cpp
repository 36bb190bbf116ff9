/*
 * The client of the platform's HTTP interface: it builds request JSON, signs each body with an MD5
 * over a salt and that JSON, and posts it to a host read from the ini file. Every POST call goes
 * through PostSigned, which assembles the body, writes request and reply to the detail log when
 * that is on, and returns the transport's code, with 1 as success. Login and VIPSvrConfig also
 * check that the reply has the platform's shape before parsing it. The host string is guarded by
 * FHostLock, so LoadSpfHost can replace it while other threads read it through GetSpfHost.
 */
#include "engine/AppSvrSDK.h"

#include <cstdio>

#include "engine/AppIniUtil.h"
#include "foundation/LogText.h"
#include "foundation/VqLibText.h"
#include "foundation/VqLibUtil.h"
#include "foundation/VqNetUtil.h"

namespace tessaly {

TVqSpfSvrSDK* SpfSvrSDK = nullptr;

namespace {

// Put before the request JSON when PostSigned computes the MD5 signature.
constexpr const char* kSignSalt = "@7290";
constexpr const char* kCrLf = "\r\n";
// The head of the client's log lines.
const std::string kLogHead = "[接口] ";
// The opening quote is part of the pattern, so a longer member name that ends in bResult does not
// match.
constexpr std::string_view kResultName = "\"bResult\"";

// Request JSON: compact, members in the order added. Values keep their bytes; only what would
// break the text is escaped (quote, backslash, control characters).
class TRequestJson {
 public:
  TRequestJson& Add(const char* aName, int aValue) {
    Member(aName);
    FText += std::to_string(aValue);
    return *this;
  }
  TRequestJson& Add(const char* aName, const std::string& aValue) {
    Member(aName);
    FText += '"';
    for (const char c : aValue) {
      const auto u = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        FText += '\\';
        FText += c;
      } else if (u < 0x20) {
        char esc[8];
        std::snprintf(esc, sizeof esc, "\\u%04X", u);
        FText += esc;
      } else {
        FText += c;
      }
    }
    FText += '"';
    return *this;
  }
  // FText is left as it is, so Text can be called again; with no members the result is "{}".
  [[nodiscard]] std::string Text() const { return FText + "}"; }

 private:
  void Member(const char* aName) {
    // FText is just "{" (size 1) until the first member, so a comma goes before every member but
    // the first.
    FText += FText.size() > 1 ? "," : "";
    FText += '"';
    FText += aName;
    FText += "\":";
  }
  std::string FText = "{";
};

// The member name in quotes followed by a colon; blanks before the colon are allowed, as JSON does.
bool HasResultMember(const std::string& aRespond) {
  // Each occurrence is tried, resuming one byte after it, because an earlier one may sit inside a
  // string value that no colon follows.
  for (std::size_t at = aRespond.find(kResultName); at != std::string::npos; at = aRespond.find(kResultName, at + 1)) {
    std::size_t i = at + kResultName.size();
    while (i < aRespond.size() &&
           (aRespond[i] == ' ' || aRespond[i] == '\t' || aRespond[i] == '\r' || aRespond[i] == '\n'))
      ++i;
    if (i < aRespond.size() && aRespond[i] == ':') return true;
  }
  return false;
}

// What the user is shown for a reply that is not the platform's data (a proxy's page, say):
// the lead, then the reply's beginning, cut whole characters short of kReplyShown bytes.
std::string NotDataReply(const std::string& aRespond) {
  constexpr std::size_t kReplyShown = 300;
  if (aRespond.empty()) return "平台返回的不是有效数据：（空）";
  if (aRespond.size() <= kReplyShown) return "平台返回的不是有效数据：" + aRespond;
  std::size_t cut = kReplyShown;
  while (cut > 0 && (static_cast<unsigned char>(aRespond[cut]) & 0xC0) == 0x80) --cut;
  return "平台返回的不是有效数据：" + aRespond.substr(0, cut) + "…";
}

}  // namespace

// An empty text gets no head, so it stays an empty line.
void TVqSpfSvrSDK::Log(const std::string& aLog, bool aIsLog) {
  TvqLib::Log(aLog.empty() ? aLog : kLogHead + aLog, aIsLog, 9);
}

TVqSpfSvrSDK::TVqSpfSvrSDK() { LoadSpfHost(); }

// An explicit SpfHostUrl in the ini wins; otherwise the URL is built from kSpfApiHost on port 9104
// when IsTestHost is 1, else on 9103. The ini is read before the lock is taken, so the lock only
// covers the swap.
void TVqSpfSvrSDK::LoadSpfHost() {
  std::string host = TvqLib::IniRead(kSectSPFClient, "SpfHostUrl", "");
  if (host.empty()) {
    const bool testHost = AppIniReadInt(kSectSPFClient, "IsTestHost", 0) == 1;
    host = std::string("http://") + kSpfApiHost + (testHost ? ":9104/" : ":9103/");
  }
  std::lock_guard lock(FHostLock);
  FSpfHost = std::move(host);
}

std::string TVqSpfSvrSDK::GetSpfHost() const {
  std::lock_guard lock(FHostLock);
  return FSpfHost;
}

// Every occurrence of kSpfHostWord becomes seven asterisks for the logs. The search resumes right
// after the inserted mask.
std::string TVqSpfSvrSDK::GetSampleUrl(const std::string& aUrl) const {
  const std::string word = kSpfHostWord;
  std::string url = aUrl;
  for (std::size_t at = url.find(word); at != std::string::npos; at = url.find(word, at + 7))
    url.replace(at, word.size(), "*******");
  return url;
}

// Callers treat 1 as success.
int TVqSpfSvrSDK::HttpGet(const std::string& aUrl, std::string& aRespond) const {
  return TVqNet::Get(aUrl, aRespond, 1);
}

int TVqSpfSvrSDK::HttpPost(const std::string& aUrl, const std::string& aParam, std::string& aRespond) const {
  return HttpPost(aUrl, aParam, "", "", aRespond);
}

// The shorter overload passes an empty certificate and key.
int TVqSpfSvrSDK::HttpPost(const std::string& aUrl, const std::string& aParam, const std::string& aCertFile,
                           const std::string& aKeyFile, std::string& aRespond) const {
  return TVqNet::Post(aUrl, aParam, aCertFile, aKeyFile, aRespond, 1);
}

int TVqSpfSvrSDK::PostSigned(const std::string& aTag, const std::string& aPath, const std::string& aFirstField,
                             const std::string& aJSON, std::string& aRespond) const {
  const std::string url = GetSpfHost() + aPath;
  const std::string md5 = TvqLib::GetMd5(kSignSalt + aJSON);
  std::string body;
  body.reserve(aFirstField.size() + aJSON.size() + md5.size() + 13);  // 13: two CRLFs, "json=", "md5="
  // The body is an optional first field line, then json=, then md5=, joined by CRLF. DownloadVIP,
  // for example, sends action=vipinfo, then json={...}, then md5=<hash>. Only the JSON is signed,
  // not the first field.
  if (!aFirstField.empty()) body.append(aFirstField).append(kCrLf);
  body.append("json=").append(aJSON).append(kCrLf).append("md5=").append(md5);
  // A page's request is only worth its copy when detailed logging writes it. Its lines are the
  // body's fields; the signature of a request that carries a secret would let the secret be
  // guessed offline, so it is masked with it.
  if (TvqLib::DetailLogEnabled.load()) {
    const std::string jsonLine = "json=" + aJSON;
    const std::string md5Line = "md5=" + (HasLogSecrets(aJSON) ? std::string("***") : md5);
    const std::string head = kLogHead + "[" + aTag + "]请求：" + GetSampleUrl(url);
    if (aFirstField.empty())
      TvqLib::LogLines({head, jsonLine, md5Line}, false, 9);
    else
      TvqLib::LogLines({head, aFirstField, jsonLine, md5Line}, false, 9);
  }
  // The body is posted as it stands, and the code is returned unchanged after the reply is logged.
  const int rc = HttpPost(url, body, aRespond);
  // A reply may be a page near the reply cap: the line is made once, not copied again.
  if (TvqLib::DetailLogEnabled.load()) {
    std::string line = kLogHead + ("[" + aTag + "]响应：");
    line.reserve(line.size() + aRespond.size());
    line += aRespond;
    TvqLib::Log(line, false, 9);
  }
  return rc;
}

bool TVqSpfSvrSDK::Login(int aSoftId, const std::string& aBranchNo, const std::string& aOperId,
                         const std::string& aOperPw, const std::string& aSoftDBId, std::string& aDataClearFlag,
                         std::string& aResult) const {
  const std::string json = TRequestJson()
                               .Add("softid", aSoftId)
                               .Add("branch_no", aBranchNo)
                               .Add("oper_id", aOperId)
                               .Add("oper_pw", aOperPw)
                               .Add("soft_database_id", aSoftDBId)
                               .Text();
  std::string respond;
  // The reply alone decides: only a reply of the login's own shape can grant a login, so a
  // proxy's page that arrives with HTTP success is a failure like a transport error.
  const int rc = PostSigned("登录", "Login.ashx", "", json, respond);
  // The member check comes before rc is looked at. Without the member, a success code shows the
  // start of the reply, while a transport failure passes the reply text on verbatim.
  if (!HasResultMember(respond)) {
    aResult = rc == 1 ? NotDataReply(respond) : respond;
    return false;
  }
  AppSvrSDK::TLoginRespond reply;
  std::string erro;
  if (!ReadVqObject(respond, reply, erro)) {
    aResult = "解析登录响应数据失败：" + erro;
    return false;
  }
  aResult = reply.errMsg;
  // oResult is handed out even when bResult is false; callers should rely on it only after a true
  // result.
  aDataClearFlag = reply.oResult;
  return reply.bResult;
}

bool TVqSpfSvrSDK::Upload(const std::string& aJSONData, std::string& aResult) const {
  // Only the transport code decides here; aResult gets the raw reply for the caller to judge.
  return PostSigned("上传", "UpTable.ashx", "", aJSONData, aResult) == 1;
}

bool TVqSpfSvrSDK::DownloadPOS1(int aSoftId, const std::string& aBranchNo, int aPageSize, int aLastChange,
                                std::string& aResult) const {
  const std::string json = TRequestJson()
                               .Add("softid", aSoftId)
                               .Add("branch_no", aBranchNo)
                               .Add("PageSize", aPageSize)
                               .Add("PageLastChange", aLastChange)
                               .Text();
  // This pull pages by change number. DownloadPOS2 and DownloadVIP page by a BeginDate formatted
  // through GetFormat, and both post to wxDownloadPos.ashx, told apart by their action field line.
  return PostSigned("拉取1", "DownloadPos.ashx", "", json, aResult) == 1;
}

bool TVqSpfSvrSDK::DownloadPOS2(int aSoftId, const std::string& aBranchNo, int aPageSize, TDateTime aLastDate,
                                std::string& aResult) const {
  const std::string json = TRequestJson()
                               .Add("softid", aSoftId)
                               .Add("branch_no", aBranchNo)
                               .Add("PageSize", aPageSize)
                               .Add("BeginDate", TvqLib::GetFormat(aLastDate))
                               .Text();
  return PostSigned("拉取2", "wxDownloadPos.ashx", "action=pos", json, aResult) == 1;
}

bool TVqSpfSvrSDK::DownloadVIP(int aSoftId, int aPageSize, TDateTime aLastDate, std::string& aResult) const {
  const std::string json = TRequestJson()
                               .Add("softid", aSoftId)
                               .Add("PageSize", aPageSize)
                               .Add("BeginDate", TvqLib::GetFormat(aLastDate))
                               .Text();
  return PostSigned("拉取会员", "wxDownloadPos.ashx", "action=vipinfo", json, aResult) == 1;
}

bool TVqSpfSvrSDK::VIPSvrConfig(int aSoftId, const std::string& aSvrUrl, const std::string& aSvrKey,
                                const std::string& aDBName, int aStatus, std::string& aResult) const {
  const std::string json = TRequestJson()
                               .Add("softid", aSoftId)
                               .Add("pc_url", aSvrUrl)
                               .Add("pc_key", aSvrKey)
                               .Add("pc_db", aDBName)
                               .Add("oper_status", aStatus)
                               .Text();
  std::string respond;
  const int rc = PostSigned("金卡配置", "UpVipSrvConfig.ashx", "", json, respond);
  // Unlike Login, a transport failure fails here even if the reply looks like data.
  if (rc != 1 || !HasResultMember(respond)) {
    aResult = rc == 1 ? NotDataReply(respond) : respond;
    return false;
  }
  AppSvrSDK::TVqRespond reply;
  std::string erro;
  if (!ReadVqObject(respond, reply, erro)) {
    aResult = "解析金卡配置响应数据失败：" + erro;
    return false;
  }
  aResult = reply.errMsg;
  return reply.bResult;
}

bool TVqSpfSvrSDK::VIPSvrGetParam(const std::string& aSvrUrl, std::string& aResult) const {
  // The GET is not signed; the URL is masked for the log line, and the reply is logged whole.
  Log("[测试金卡服务]请求：" + GetSampleUrl(aSvrUrl));
  const int rc = HttpGet(aSvrUrl, aResult);
  Log("[测试金卡服务]响应：" + aResult);
  return rc == 1;
}

}  // namespace tessaly
