/*
 * Implements the profile calls on top of ProfileText. Each call takes the lock, loads the whole
 * file, and classifies lines as it goes with Parse, walking them with FindSection and
 * ForEachInSection. A section runs from its header to the next header line, so blank and Other
 * lines in between belong to it. Writers change the loaded lines with SetLine, InsertLine or
 * EraseLines and pass the result to Store; readers never write.
 */
#include "platform/Profile.h"

#include <mutex>
#include <optional>

#include "platform/AtomicFile.h"
#include "platform/MachineRoot.h"
#include "platform/ProfileText.h"
#include "platform/TextCodec.h"
#include "platform/WinError.h"
#include "platform/WinPath.h"

namespace platform {
namespace {

// Held from load to store, so two threads of this process cannot both load the old file and each
// drop the other's change.
std::mutex g_lock;  // serialises every profile call of the process

// One line as Parse sees it. Section carries the header name, and Key carries the trimmed name and
// value. Other covers blank lines and any line that is not a header and has no '='.
struct Line {
  enum class Kind { Other, Section, Key } kind = Kind::Other;
  std::string name;
  std::string value;
};

// A bare name lies in the Windows folder; the file functions resolve the rest.
std::string ResolvePath(const std::string& file) {
  // Any backslash, slash or colon keeps the path as given, so only a bare name such as win.ini is
  // placed in the Windows folder.
  return file.find_first_of("\\/:") == std::string::npos ? WindowsFolder() + "\\" + file : file;
}

Line Parse(const std::string& text) {
  Line line;
  const std::string trimmed = TrimBlanks(text);
  // A header needs no closing bracket: "[ Main ] ; x" and "[Main" both name Main, the second
  // taking the rest of the line.
  if (!trimmed.empty() && trimmed[0] == '[') {
    line.kind = Line::Kind::Section;
    const std::size_t close = trimmed.find(']');
    line.name = TrimBlanks(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return line;
  }
  // The first '=' splits the line, so "a = b=c" gives key a and value b=c; a line with no '='
  // stays Other and no call uses it.
  const std::size_t eq = trimmed.find('=');
  if (eq == std::string::npos) return line;
  line.kind = Line::Kind::Key;
  line.name = TrimBlanks(trimmed.substr(0, eq));
  line.value = TrimBlanks(trimmed.substr(eq + 1));
  return line;
}

// Index of the first header of `section`, if any.
std::optional<std::size_t> FindSection(const ProfileText& t, std::string_view section) {
  for (std::size_t i = 0; i < t.lines().size(); ++i) {
    const Line l = Parse(t.lines()[i].text);
    if (l.kind == Line::Kind::Section && SameText(l.name, section)) return i;
  }
  return std::nullopt;
}

// Calls visit(index, line) for each line of the section whose header is at `header`.
template <class Visit>
void ForEachInSection(const ProfileText& t, std::size_t header, Visit visit) {
  // Stops at the next header or when visit returns false; a header on the last line gives an empty
  // section.
  for (std::size_t i = header + 1; i < t.lines().size(); ++i) {
    const Line l = Parse(t.lines()[i].text);
    if (l.kind == Line::Kind::Section) return;
    if (!visit(i, l)) return;
  }
}

std::string Unquote(const std::string& v) {
  // Quotes are removed only when both ends carry the same quote and there are at least two
  // characters: 'x' gives x, while "x' and a lone quote stay as they are.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// Writes the file, or leaves it as it was and says why through the last error.
bool Store(const std::string& path, const ProfileText& t, NewFileAccess access = NewFileAccess::kShared) {
  // rc is a Windows error code, and only a failure sets the last error, so a successful write
  // leaves the previous value untouched.
  const long rc = ReplaceFileContents(path, t.Bytes(), access);
  if (rc != kErrorSuccess) SetLastError(rc);
  return rc == kErrorSuccess;
}

}  // namespace

std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view def,
                                    const std::string& file, ProfileCodePage cp) {
  std::lock_guard<std::mutex> g(g_lock);
  const ProfileText t = ProfileText::Load(ResolvePath(file), cp);
  const auto header = FindSection(t, section);
  std::string result(def);
  if (!header) return result;
  // Returning false stops at the first matching key, so a later duplicate of the key is never
  // read.
  ForEachInSection(t, *header, [&](std::size_t, const Line& l) {
    if (l.kind != Line::Kind::Key || !SameText(l.name, key)) return true;
    result = Unquote(l.value);
    return false;
  });
  return result;
}

std::vector<std::string> GetPrivateProfileKeys(std::string_view section, const std::string& file,
                                               ProfileCodePage cp) {
  std::lock_guard<std::mutex> g(g_lock);
  const ProfileText t = ProfileText::Load(ResolvePath(file), cp);
  std::vector<std::string> keys;
  if (const auto header = FindSection(t, section)) {
    ForEachInSection(t, *header, [&](std::size_t, const Line& l) {
      if (l.kind == Line::Kind::Key) keys.push_back(l.name);
      return true;
    });
  }
  return keys;
}

bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               const std::string& file, ProfileCodePage cp, NewFileAccess access) {
  // Checked before the lock and before any load, so a rejected call never touches the file.
  for (const std::string_view part : {section, key, value}) {
    if (part.find_first_of("\r\n") == std::string_view::npos) continue;
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  std::lock_guard<std::mutex> g(g_lock);
  const std::string path = ResolvePath(file);
  ProfileText t = ProfileText::Load(path, cp);
  const std::string keyLine = std::string(key) + "=" + std::string(value);
  const auto header = FindSection(t, section);
  if (!header) {
    // InsertLine first gives the old last line a line end, so the header never joins it.
    t.InsertLine(t.lines().size(), "[" + std::string(section) + "]");
    t.InsertLine(t.lines().size(), keyLine);
  } else {
    std::optional<std::size_t> match;
    // Starts at the header and moves past every non-blank line, so in "[a]", "x=1", "", "[b]" a
    // new key goes in at index 2, before the blank line. A section holding only blank lines gets
    // the key right after its header.
    std::size_t lastFilled = *header;
    ForEachInSection(t, *header, [&](std::size_t i, const Line& l) {
      if (l.kind == Line::Kind::Key && SameText(l.name, key)) {
        match = i;
        return false;
      }
      if (!TrimBlanks(t.lines()[i].text).empty()) lastFilled = i;
      return true;
    });
    if (match)
      t.SetLine(*match, keyLine);
    else
      t.InsertLine(lastFilled + 1, keyLine);
  }
  return Store(path, t, access);
}

std::vector<std::pair<std::string, std::string>> GetPrivateProfileSection(std::string_view section,
                                                                          const std::string& file,
                                                                          ProfileCodePage cp) {
  std::lock_guard<std::mutex> g(g_lock);
  const ProfileText t = ProfileText::Load(ResolvePath(file), cp);
  std::vector<std::pair<std::string, std::string>> lines;
  if (const auto header = FindSection(t, section)) {
    ForEachInSection(t, *header, [&](std::size_t, const Line& l) {
      if (l.kind == Line::Kind::Key) lines.emplace_back(l.name, Unquote(l.value));
      return true;
    });
  }
  return lines;
}

std::vector<std::string> GetPrivateProfileSectionNames(const std::string& file, ProfileCodePage cp) {
  std::lock_guard<std::mutex> g(g_lock);
  const ProfileText t = ProfileText::Load(ResolvePath(file), cp);
  std::vector<std::string> names;
  for (const ProfileText::Line& raw : t.lines()) {
    const Line l = Parse(raw.text);
    if (l.kind == Line::Kind::Section) names.push_back(l.name);
  }
  return names;
}

bool DeletePrivateProfileKey(std::string_view section, std::string_view key, const std::string& file,
                             ProfileCodePage cp) {
  std::lock_guard<std::mutex> g(g_lock);
  const std::string path = ResolvePath(file);
  ProfileText t = ProfileText::Load(path, cp);
  const auto header = FindSection(t, section);
  // With nothing to remove the call returns true without writing, even when the file does not
  // exist.
  if (!header) return true;
  std::optional<std::size_t> match;
  ForEachInSection(t, *header, [&](std::size_t i, const Line& l) {
    if (l.kind != Line::Kind::Key || !SameText(l.name, key)) return true;
    match = i;
    return false;
  });
  if (!match) return true;
  t.EraseLines(*match, *match + 1);
  return Store(path, t);
}

bool DeletePrivateProfileSection(std::string_view section, const std::string& file, ProfileCodePage cp) {
  std::lock_guard<std::mutex> g(g_lock);
  const std::string path = ResolvePath(file);
  ProfileText t = ProfileText::Load(path, cp);
  const auto header = FindSection(t, section);
  if (!header) return true;
  std::size_t end = *header + 1;
  // Every line up to the next header counts, so end finishes one past the section's last line. For
  // a header with nothing after it, end stays header + 1 and only the header goes.
  ForEachInSection(t, *header, [&](std::size_t i, const Line&) {
    end = i + 1;
    return true;
  });
  t.EraseLines(*header, end);
  return Store(path, t);
}

}  // namespace platform
