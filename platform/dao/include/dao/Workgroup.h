#pragma once
#include <string>
#include <string_view>

namespace dao {

// A workgroup information file: the accounts that may open workspaces, each with a
// salted hash of its password. The accounts are made by this administration class;
// no account is built into the layer.
class Workgroup {
 public:
  // Makes a new workgroup file without accounts; an existing file is refused.
  static void Create(std::string_view path);

  // Opens an existing workgroup file (the workgroup-missing error otherwise).
  explicit Workgroup(std::string_view path);

  void CreateAccount(std::string_view userName, std::string_view password);
  void SetPassword(std::string_view userName, std::string_view password);

  // True when the account exists and the password is its own (names ignore case,
  // passwords do not).
  bool Verify(std::string_view userName, std::string_view password) const;

 private:
  std::string path_;
};

}  // namespace dao
