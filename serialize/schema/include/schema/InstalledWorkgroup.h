#pragma once
// The workgroup of the installation: the workgroup file "Veltrane.mdw" of the program folder
// and the account through which the programs log on to it, kept in section [Workgroup]
// (UserName, Password) of the program folder's "Veltrane.ini". Both names are found without
// regard to letter case.
#include <filesystem>
#include <optional>
#include <string>

namespace serialize {

struct WorkgroupAccount {
  std::string userName;
  std::string password;
};

// The account; empty when "Veltrane.ini" is missing. A file that others than its owner may
// read, or one without the account, is refused (std::runtime_error) without showing it.
std::optional<WorkgroupAccount> installedWorkgroupAccount();

// The workgroup file as spelt on disk; empty when there is none.
std::optional<std::filesystem::path> installedWorkgroupFile();

// Makes the workgroup file with the installed account when there is none. False, and
// nothing made, when the account is not set up.
bool installWorkgroupFile();

// A demonstration root's account: "demo" with a random password, written to "Veltrane.ini"
// (readable by its owner alone) unless the file is there, and the workgroup file made with it.
void installDemoWorkgroup();

}  // namespace serialize
