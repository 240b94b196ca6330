#pragma once
// Connects the main window's commands to the windows that provide them. The
// program calls it once before the main window is created; tests call it to
// drive commands end to end.
namespace toreval {

void InstallCommandHandlers();

} // namespace toreval
