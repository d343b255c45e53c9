#pragma once
// The error box of the tools: the error being handled, shown with the warning icon and the
// procedure's name followed by "()" as its title.
namespace viewer {

enum class ErrorText { WithNumber, DescriptionOnly };

// Call inside a catch block. WithNumber shows the description, "= " and the error number.
void showErrorBox(const char* procedure, ErrorText text = ErrorText::WithNumber) noexcept;

}  // namespace viewer
