/*
 * Keeps a last-error code for each thread and maps the known error constants to fixed English
 * messages. Any other code gets a generic text that carries its number.
 */
#include "platform/WinError.h"

namespace platform {
namespace {

// Being thread_local, each thread reads only the codes it set itself, and a new thread starts at
// kErrorSuccess.
thread_local long t_lastError = kErrorSuccess;

}  // namespace

long GetLastError() { return t_lastError; }

void SetLastError(long code) { t_lastError = code; }

std::string SystemErrorText(long code) {
  switch (code) {
    case kErrorSuccess: return "The operation completed successfully.";
    case kErrorFileNotFound: return "The system cannot find the file specified.";
    case kErrorAccessDenied: return "Access is denied.";
    case kErrorInvalidHandle: return "The handle is invalid.";
    case kErrorInvalidParameter: return "The parameter is incorrect.";
    case kErrorUnsupportedType: return "Data of this type is not supported.";
    case kErrorRegistryIo:
      return "An I/O operation initiated by the registry failed unrecoverably.";
    // For example, 1234 gives "System error 1234.".
    default: return "System error " + std::to_string(code) + ".";
  }
}

}  // namespace platform
