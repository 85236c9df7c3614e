#pragma once

#include "base/paths.h"
#include "gui/model/settings.h"

#include <functional>
#include <optional>
#include <string>

namespace tarvelin::settings_writes {

// Replacing the settings file waits for the disk, up to a quarter of a second while a build writes its outputs: the
// windows hand their writes to one thread of the process instead, which makes them one after another in the order
// asked.

/// Writes `settings` to `path` after every write asked before it, logging `failure_event` if it fails. While it has
/// not started, a later write of the same `writer` to the same file takes its place: its state is the later one. For
/// the UI thread; the writes asked before the application ends are made before it is gone.
void write(const void* writer, Path path, GuiSettings settings, std::string failure_event);

/// Waits until every write asked for so far is made, as before the file is read again.
void wait();

/// Tells `told`, on the UI thread, why a write of `writer` failed: once, until one of its writes succeeds again. For
/// the UI thread, until `stop_telling` with the same writer.
void tell_failures(const void* writer, std::function<void(const std::string& error)> told);
void stop_telling(const void* writer);

/// What the last write asked for `path` was to write, when the write failed: the answers in it stand for this run of
/// the program, though the file lacks them.
std::optional<GuiSettings> unwritten(const Path& path);

} // namespace tarvelin::settings_writes
