#pragma once

namespace toreval {

class AssetRegisterView;

// "新增" and "修改" of the register's accessory and document tabs open their editors. Keys:
// command * 10 + tab (9011 "新增" and 9021 "修改" on the accessories tab 1, 9013 and 9023 on
// the documents tab 3).
constexpr int kAttachmentCommands[] = {9011, 9021, 9013, 9023};
void RunAttachmentCommand(AssetRegisterView *w, int key);

} // namespace toreval
