#pragma once
// Keeping a process's memory out of core files: the agent holds connection strings and plain
// passwords in memory, and a dump of it would be readable wherever dumps are kept.

namespace platform {

// Sets the core size limit to 0 and marks the process not dumpable, which also keeps other
// processes of the same user from attaching to it or reading its memory. Call first thing in
// main. False when either step failed (the process runs on).
[[nodiscard]] bool DisableCoreDumps();

}  // namespace platform
