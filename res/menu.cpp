// The main window's menu IDR_MENU: one popup with the command that ends the program.
#include "platform/win32/user/resource.h"

namespace res {
namespace {
const win32::MenuItemResource kFileItems[] = {
    {40001, "アプリケーションの終了"},
};
}  // namespace

const win32::MenuResource kMenus[] = {
    {"IDR_MENU", "ファイル", kFileItems, 1},
};
const std::size_t kMenuCount = 1;
}  // namespace res
