#pragma once

namespace toreval {

// "新增" and "修改" of the register's accessory and document tabs open their editors.
void InstallAttachmentHandlers();

} // namespace toreval
