#pragma once
// Puts the stand-in of the outside algorithm library into a program folder and loads it, as the
// agent's start-up loads the real one.
#include <string>

namespace vqtest {

// Copies the built stand-in into `programDir` (which must be the program folder the agent's
// code sees) and loads it; "" on success, else why not.
[[nodiscard]] std::string LoadAlgStandin(const std::string& programDir);

}  // namespace vqtest
