/*
 * Builds a main window's menus around one shared `QAction` per `AppAction`, kept in `actions_`.
 * Key bindings and menu items both get that action from `action_for`, so a shortcut and a click
 * end in the same `action_requested` signal, and enabling or checking it shows wherever it is
 * listed. Two parts are made again while the window lives: the recent projects, when the window
 * passes a different list, and the open windows, when the registry reports a change. Items made
 * for those lists are thrown away each time, so they are kept out of `actions_`.
 */
#include "gui/studio/app_menu.h"

#include "base/shown_text.h"
#include "gui/i18n/i18n.h"
#include "gui/kit/identity.h"
#include "gui/model/home_paths.h"
#include "gui/studio/window_registry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>

namespace tarvelin {
namespace {

using enum AppAction;

QString menu_text(std::string_view label_id) {
    return kit::literal_menu_text(t(label_id));
}

// Turns a binding's keystroke into the text `QKeySequence` parses, where keys are joined by `+`
// and the super key is called Meta. If `desktop_keystroke` yields `ctrl-shift-[`, the result is
// `ctrl+shift+[` and, as a second shortcut, `ctrl+{`.
QList<QKeySequence> key_sequences(std::string_view keystroke) {
    const QString keys = kit::to_qt(desktop_keystroke(keystroke)).replace("super", "meta").replace('-', '+');
    // Depending on platform and layout, a shifted bracket is reported as itself, as a brace, or as both.
    const QString braced = QString(keys).replace("shift+[", "{").replace("shift+]", "}");
    // Without a shifted bracket the replacement changes nothing, and listing the same sequence
    // twice would make it ambiguous with itself.
    if (braced != keys)
        return {keys, braced};
    return {keys};
}

/// An action that also fires when one key press matches two of its own shortcuts, which Qt refuses as ambiguous.
class BoundAction : public QAction {
public:
    using QAction::QAction;

protected:
    bool event(QEvent* event) override {
        if (event->type() != QEvent::Shortcut)
            return QAction::event(event);
        // Qt's own handler would check whether the match was ambiguous; this one does not. Two
        // different actions given the same keystroke would therefore not be refused either, so the
        // bindings have to keep them apart.
        trigger();
        return true;
    }
};

/// Adds an editing command. It presses its keys in the focused widget, so it does whatever they do there; for the same
/// reason the keys are only shown, not bound.
void add_edit_item(QMenu* menu, std::string_view label_id, const QKeySequence& keys) {
    // Qt menus show what follows the tab in the shortcut column without binding it.
    QAction* item = menu->addAction(menu_text(label_id) + '\t' + keys.toString(QKeySequence::NativeText));
    // The target is looked up on each use, through the main window's own `focusWidget`, which
    // still names the input while an open menu has the keyboard. With no focused widget the
    // command does nothing.
    QObject::connect(item, &QAction::triggered, menu, [menu, key = keys[0]] {
        QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
        if (QWidget* target = menu->parentWidget()->window()->focusWidget())
            QApplication::sendEvent(target, &press);
    });
}

/// Takes items off their menu. They are deleted later, since choosing one may be what replaces them.
void discard(QMenu* menu, const QList<QAction*>& items) {
    for (QAction* item : items) {
        // Deletion waits for the event loop, so without this the old items would still be listed
        // beside the new ones.
        menu->removeAction(item);
        item->deleteLater();
    }
}

} // namespace

// The menu steps also set `recent_menu_` and `window_menu_`, which the listing methods use
// unchecked, so they must have run before `set_app_menus` is called.
AppMenuBar::AppMenuBar(QMainWindow* window) : QMenuBar(window) {
    window->setMenuBar(this);
    bind_keys();
    add_app_menu();
    add_file_menu();
    add_edit_menu();
    add_project_menu();
    add_view_menu();
    add_window_menu();
}

void AppMenuBar::set_app_menus(bool show_diagnostics, bool show_ai_chat, const std::vector<Path>& recent_projects) {
    // `setChecked` does not emit `triggered`, so showing the state here does not come back as a
    // request to toggle the panel.
    action_for(ToggleDiagnosticsPanel)->setChecked(show_diagnostics);
    action_for(ToggleAiChatPanel)->setChecked(show_ai_chat);
    // The window asks after every change it shows, an edit's status among them: made again each time, the list's
    // items were a tenth of that work.
    if (listed_recent_ == recent_projects)
        return;
    // Before the first listing `listed_recent_` holds no value, which differs even from an empty
    // list, so the "no recent projects" item gets made too.
    list_recent_projects(recent_projects);
    listed_recent_ = recent_projects;
}

void AppMenuBar::bind_keys() {
    for (const KeyBinding& binding : kKeyBindings) {
        QAction* action = action_for(binding.action);
        // This replaces the action's earlier shortcuts: were an action bound twice in
        // `kKeyBindings`, only the later keystroke would work.
        action->setShortcuts(key_sequences(binding.keystroke));
        // Added to the window itself, a shortcut works even for an action that no menu lists.
        window()->addAction(action);
    }
}

void AppMenuBar::add_app_menu() {
    QMenu* menu = addMenu(menu_text("menu-app-name"));
    add_item(menu, "menu-about", OpenAbout);
    menu->addSeparator();
    add_item(menu, "menu-settings", OpenSettings);
    menu->addSeparator();
    add_item(menu, "menu-hide-app", HideApp);
    add_item(menu, "menu-hide-others", HideOthers);
    add_item(menu, "menu-show-all", ShowAll);
    menu->addSeparator();
    add_item(menu, "menu-quit", Quit);
}

void AppMenuBar::add_file_menu() {
    QMenu* menu = addMenu(menu_text("menu-file"));
    add_item(menu, "menu-new-window", NewWindow);
    menu->addSeparator();
    add_item(menu, "menu-new-project", NewProject);
    add_item(menu, "menu-open-project", OpenProject);
    add_item(menu, "menu-import-project", ImportProject);
    // Stays empty until the first `set_app_menus`.
    recent_menu_ = menu->addMenu(menu_text("menu-open-recent"));
    menu->addSeparator();
    add_item(menu, "menu-close-project-tab", CloseProjectTab);
    add_item(menu, "menu-close-window", CloseWindow);
}

void AppMenuBar::add_edit_menu() {
    QMenu* menu = addMenu(menu_text("menu-edit"));
    add_edit_item(menu, "menu-undo", QKeySequence::Undo);
    add_edit_item(menu, "menu-redo", QKeySequence::Redo);
    menu->addSeparator();
    add_edit_item(menu, "menu-cut", QKeySequence::Cut);
    add_edit_item(menu, "menu-copy", QKeySequence::Copy);
    add_edit_item(menu, "menu-paste", QKeySequence::Paste);
    add_edit_item(menu, "menu-select-all", QKeySequence::SelectAll);
    menu->addSeparator();
    add_item(menu, "menu-find-in-projects", FocusSearch);
}

void AppMenuBar::add_project_menu() {
    QMenu* menu = addMenu(menu_text("menu-project"));
    add_item(menu, "menu-build-all-targets", BuildProject);
    menu->addSeparator();
    add_item(menu, "menu-next-project-tab", NextProjectTab);
    add_item(menu, "menu-prev-project-tab", PrevProjectTab);
}

void AppMenuBar::add_view_menu() {
    QMenu* menu = addMenu(menu_text("menu-view"));
    add_item(menu, "menu-view-command-palette", ToggleCommandPalette);
    menu->addSeparator();
    // The action must be checkable for the mark that `set_app_menus` sets to appear.
    add_item(menu, "menu-view-diagnostics", ToggleDiagnosticsPanel)->setCheckable(true);
    add_item(menu, "menu-view-ai-assistant", ToggleAiChatPanel)->setCheckable(true);
}

void AppMenuBar::add_window_menu() {
    window_menu_ = addMenu(menu_text("menu-window"));
    add_item(window_menu_, "menu-minimize", MinimizeWindow);
    add_item(window_menu_, "menu-zoom", ZoomWindow);
    window_menu_->addSeparator();
    // The same action as in the File menu.
    add_item(window_menu_, "menu-new-window", NewWindow);
    add_item(window_menu_, "menu-switch-window", SwitchWindow);
    window_menu_->addSeparator();
    // The signal only tells of later changes, so the windows open now are listed once by hand.
    // They are appended at the menu's end, so a fixed item added after this would move above them
    // at the next listing.
    list_windows();
    connect(&WindowRegistry::instance(), &WindowRegistry::changed, this, &AppMenuBar::list_windows);
}

void AppMenuBar::list_recent_projects(const std::vector<Path>& paths) {
    // `actions()` returns a copy, so items can be removed while it is walked. It includes the
    // separator and the clear item, which are made again below.
    discard(recent_menu_, recent_menu_->actions());
    for (const Path& path : paths) {
        recent_menu_->addAction(kit::literal_menu_text(shown_text(format_recent_project_label(path))), this,
                                [this, path] { emit recent_project_requested(path); });
    }
    if (paths.empty()) {
        recent_menu_->addAction(menu_text("menu-no-recent-projects"))->setEnabled(false);
    } else {
        recent_menu_->addSeparator();
        // A plain item that emits the signal itself: one from `action_for` would be deleted by the
        // next `discard`, leaving a dangling pointer in `actions_`.
        recent_menu_->addAction(menu_text("menu-clear-recents"), this,
                                [this] { emit action_requested(ClearRecentProjects); });
    }
}

void AppMenuBar::list_windows() {
    const WindowRegistry& registry = WindowRegistry::instance();
    action_for(SwitchWindow)->setEnabled(registry.windows().size() > 1);
    // Takes off only the items of the last listing; the fixed ones above the separator stay.
    discard(window_menu_, std::exchange(window_items_, {}));
    for (const OpenWindowEntry& entry : registry.windows()) {
        QAction* item = window_menu_->addAction(kit::literal_menu_text(entry.title), this, [this, id = entry.id] {
            WindowRegistry::instance().focus_window_by_id(id);
            list_windows(); // Choosing the active window changes nothing, but Qt has taken its check mark away.
        });
        item->setCheckable(true);
        item->setChecked(registry.active_window_id() == entry.id);
        window_items_.push_back(item);
    }
}

QAction* AppMenuBar::action_for(AppAction action) {
    // A reference into the map: a missing entry is inserted as null, and the assignment below
    // fills it in place. The signal is connected only then, so an action used by several menus and
    // keys still reports once per trigger.
    QAction*& item = actions_[action];
    if (!item) {
        item = new BoundAction(this);
        connect(item, &QAction::triggered, this, [this, action] { emit action_requested(action); });
    }
    return item;
}

QAction* AppMenuBar::add_item(QMenu* menu, std::string_view label_id, AppAction action) {
    QAction* item = action_for(action);
    // The text belongs to the shared action, so with two menus listing it the later label shows in
    // both.
    item->setText(menu_text(label_id));
    menu->addAction(item);
    return item;
}

} // namespace tarvelin
