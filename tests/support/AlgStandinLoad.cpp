#include "support/AlgStandinLoad.h"

#include <filesystem>
#include <system_error>

#include "foundation/VqAlgLibrary.h"
#include "support/BuildTree.h"
#include "support/alglib_standin/VqAlgStandin.h"

namespace vqtest {

std::string LoadAlgStandin(const std::string& programDir) {
  std::error_code ec;
  std::filesystem::copy_file(BuildFile(kAlgStandinRelativePath),
                             std::filesystem::path(programDir) / "libVqAlglibrary.so",
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return "cannot copy the algorithm library stand-in: " + ec.message();
  std::string erro;
  return tessaly::LoadVqAlgLibrary(erro) ? std::string() : erro;
}

}  // namespace vqtest
