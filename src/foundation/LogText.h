#pragma once
// What the logger does to every text before it reaches the log file and the view, so that a
// value from outside (the platform, the database, SOAP, the settings file) can neither start a
// line that reads as an entry of its own nor carry a secret into the log.
#include <string>
#include <string_view>

namespace tessaly {

// aText with each control character written visibly: CR as \r, LF as \n, TAB as \t, the other
// characters U+0000..U+001F, U+007F and U+0080..U+009F as \xNN, and the line and paragraph
// separators U+2028 and U+2029 (which a text view breaks at) as \u2028 and \u2029. Other bytes,
// invalid UTF-8 included, are kept.
[[nodiscard]] std::string EscapeLogControls(std::string_view aText);

// aText with the value of every JSON member that carries a secret replaced by ***: a string
// value keeps its quotes ("oper_pw":"***"), any other value becomes *** . The members are the
// operator password (oper_pw, sent hashed at the login and in uploaded operator rows) and the
// member-service key (pc_key); names are compared without regard to case, blanks around the
// colon are allowed.
[[nodiscard]] std::string MaskLogSecrets(std::string_view aText);

// Whether MaskLogSecrets would change aText.
[[nodiscard]] bool HasLogSecrets(std::string_view aText);

// One text as the log writes it: MaskLogSecrets, then EscapeLogControls. Returns aText itself
// when neither changes it (a reply near the reply cap is not copied for nothing), otherwise
// aStorage holding the changed text.
[[nodiscard]] const std::string& LogSafeText(const std::string& aText, std::string& aStorage);

}  // namespace tessaly
