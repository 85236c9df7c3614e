### The interface strings of Tarvelin. Views ask for them by id through t() and tf().

## AI assistant

ai-chat-heading = AI TRANSLATION
ai-chat-clear-btn = Clear
ai-chat-open-btn = Open
ai-chat-welcome = Choose a model below and ask to translate missing keys, add a language, or fix ICU MF2 / Fluent syntax and plurals.
ai-chat-author-you = You
ai-chat-quick-prompts-label = Quick prompts
ai-chat-quick-prompt-1 = List supported languages and add French (fr) with translations
ai-chat-quick-prompt-2 = Audit all languages for missing keys or plural errors and compile
ai-chat-quick-prompt-3 = Add Spanish (es-MX) translations and verify the build
ai-chat-input-placeholder = Ask to translate keys, add a language, or fix compile errors…
ai-chat-model-placeholder = Select provider & model…
ai-chat-model-search = Search providers or models…
ai-chat-models-loading = Loading models…
ai-chat-models-error = Could not list models ({ $error })
ai-chat-models-empty = No models returned
ai-chat-send-btn = Send
ai-chat-stop-btn = Stop
ai-chat-streaming-status = Streaming…
ai-chat-stopped-note = Stopped by user.
ai-chat-stopped-turn-returning = The stopped turn is still finishing its last step. Send again in a moment.
ai-chat-error = Error: { $error }
ai-chat-call-limit = The model asked for { $asked } tool calls in one answer; the first { $ran } ran, and it was told that the others did not.
ai-chat-round-limit = Reached the maximum number of tool-call rounds for this turn. Send a follow-up message to continue.
ai-chat-no-project-title = No project open
ai-chat-no-project-hint = Open or create a project to enable the AI Translation Assistant.
ai-chat-no-loaded-project = The active project's configuration does not load, so the assistant has no project to work on. Fix tarvelin.toml, then ask again.
ai-chat-configure-keys-btn = Configure API Keys
ai-chat-refresh-models-btn = Refresh
ai-chat-no-keys-title = No AI provider configured
ai-chat-no-keys-strip = Add an API key in Settings → AI Providers, or start a local Ollama server, to use the AI Assistant.
ai-chat-no-keys-intro = Configure an API key in Settings → AI Providers (stored in your OS credential store) or export one in your shell and restart Tarvelin:
ai-chat-no-keys-desktop = Started from the desktop rather than a shell? A desktop session does not inherit a shell's exports: set the key in Settings, or in ~/.config/environment.d, or run a local Ollama server.
ai-chat-tool-preparing = Preparing { $tool }…
ai-chat-tool-not-run = Did not run: { $tool }
ai-chat-text-cut = … and { $count } more characters, which the chat does not show.
ai-chat-tool-listed-locales = Listed project languages
ai-chat-tool-listed-supported = Listed supported languages
ai-chat-tool-added-locale = Added language { $locale }
ai-chat-tool-listed-files = Listed source files
ai-chat-tool-read = Read { $path }
ai-chat-tool-wrote = Wrote { $path }
ai-chat-tool-compiling = Compiling project…
ai-chat-tool-compiled-clean = Compiled cleanly (0 errors, 0 warnings)
ai-chat-tool-compiled = Compiled ({ $errors }, { $warnings })
ai-chat-tool-compile-failed = Compile failed ({ $errors }, { $warnings })
ai-chat-tool-checked-status = Checked project status
ai-chat-tool-checked-workspace = Checked workspace status
ai-chat-tool-computed-diff = Computed translation diff ({ $locale })
ai-chat-tool-updated-translations = Updated translations ({ $locale })
ai-chat-tool-searched-memory = Searched translation memory
ai-chat-tool-searched-project = Searched project index
ai-chat-tool-listed-annotations = Listed annotations
ai-chat-tool-added-annotation = Added annotation
ai-chat-tool-listed-glossaries = Listed glossaries
ai-chat-tool-loaded-terms = Loaded glossary terms
ai-chat-tool-created-glossary = Created glossary
ai-chat-tool-updated-terms = Updated glossary terms
ai-chat-tool-removed-terms = Removed glossary terms
ai-chat-tool-add-locale-failed = Add locale failed
ai-chat-tool-read-failed = Read file failed
ai-chat-tool-write-failed = Write file failed
ai-chat-tool-diff-failed = Translation diff
ai-chat-tool-upsert-failed = Upsert translations
ai-chat-tool-unknown = Unknown tool `{ $tool }`
ai-chat-tool-other = Tool `{ $tool }`
ai-chat-project-locked-other-window = Another AI assistant is currently modifying this project in another window. Wait for it to finish before starting a new turn.
ai-chat-project-held-by-batch = A batch operation is rewriting this project's files. Wait for it to finish before starting a new turn.
ai-chat-usage-summary = ↑ { $input }  ↓ { $output } · { $total } tokens
ai-chat-usage-turn-tokens-duration = { $total } tok · { $duration }
ai-chat-usage-turn-tokens-only = { $total } tok
ai-chat-usage-cached = { $count } cached
ai-chat-usage-reasoning = { $count } reasoning
ai-chat-quick-prompt-4 = Make me a glossary of keywords to ignore from translation
ai-chat-quick-prompt-5 = Fix any missing keys and translate all messages that need translation, respecting terminology and protected terms. Then verify that the build compiles.

## Banners

banner-ai-control-message = AI Assistant is editing this project — source files are read-only and file watching is paused until the turn completes.

## Command palette

command-palette-title = Command Palette
command-palette-placeholder = Type a command to filter…
command-palette-empty = No matching commands
command-palette-footer-navigate = Navigate
command-palette-footer-select = Select
command-palette-footer-close = Close
command-group-translate = Translate
command-group-ai-assistant = AI Assistant
command-group-projects = Projects
command-group-view = View
command-group-windows = Windows
command-add-language = Add language
command-add-target = Add target
command-show-project = Show project
command-add-translation = Translate
command-new-glossary = New glossary
command-import-glossary = Import glossary
command-enforce-protected-terms = Enforce protected terms
command-sync-missing-keys = Sync missing keys
command-new-source-file = New source file
command-open-project = Open project
command-new-project = New project
command-import-localizations = Import localizations…
command-build-project = Build all targets
command-toggle-diagnostics = Toggle diagnostics panel
command-toggle-ai-assistant = Toggle AI assistant
command-next-project = Next project tab
command-prev-project = Previous project tab
command-new-window = New window
command-switch-window = Switch window
command-open-settings = Open settings

## Project configuration editor

config-mode-label = Editor Mode
config-mode-gui = GUI
config-mode-toml = TOML
config-editor-title = Project Configuration
config-editor-subtitle = Configure your project metadata, languages, and build targets. Changes are saved automatically to tarvelin.toml.
config-editor-setup-banner = Finish setting up your project by selecting a source format and source language below.
config-editor-rewrite-banner = This file holds comments or keys that Tarvelin does not know. An edit here writes it again without them; the TOML view keeps them.
config-editor-parse-error = Could not parse tarvelin.toml. Fix the syntax in TOML source mode to re-enable the visual editor.
config-editor-switch-to-toml-btn = Edit TOML Source
config-editor-section-project = Project Metadata
config-editor-field-name = Project Name
config-editor-field-name-placeholder = Enter project name…
config-editor-field-format = Source Format
config-editor-field-format-mf2-desc = Unicode ICU MessageFormat 2 (.mf2)
config-editor-field-format-ftl-desc = Mozilla Project Fluent (.ftl)
config-editor-field-format-unselected = Select a source format for this project
config-editor-field-source-locale = Source Language (BCP 47)
config-editor-field-source-locale-placeholder = Choose source language…
config-editor-field-source-locale-search = Search BCP 47 languages…
config-editor-field-locales = Target Languages
config-editor-field-locales-empty = No additional target languages configured yet.
config-editor-field-add-locale-placeholder = Add target language…
config-editor-field-source-dir = Source Directory
config-editor-field-source-dir-placeholder = locales
config-editor-field-include = Include Globs (optional)
config-editor-field-include-placeholder = Default: { $default }
config-editor-field-strict = Strict Mode
config-editor-field-strict-desc = Treat compiler warnings as build errors
config-editor-section-targets = Build Targets
config-editor-add-target-btn = Add Target
config-editor-targets-empty = No output targets configured yet. Click Add Target to add Apple, Android, Flutter, Fluent, ICU, CSV, or Gettext outputs.
config-editor-target-id = Target ID
config-editor-target-format = Format
config-editor-target-format-search = Search target formats…
config-editor-target-output = Output Path
config-editor-target-comments = Include Comments
config-editor-target-plural-style = Android Plural Style
config-editor-target-plural-icu = ICU MessageFormat
config-editor-target-plural-xml = Android <plurals> XML

## Diagnostics panel

diagnostics-heading = DIAGNOSTICS & WARNINGS
diagnostics-empty = No warnings or errors.
diagnostics-project-missing = The project folder { $path } no longer exists.
diagnostics-config-unsaved = The configuration form's change is not saved: { $error }
diagnostics-error-count =
    { NUMBER($count) ->
        [one] { NUMBER($count) } error
       *[other] { NUMBER($count) } errors
    }
diagnostics-warning-count =
    { NUMBER($count) ->
        [one] { NUMBER($count) } warning
       *[other] { NUMBER($count) } warnings
    }
diagnostics-group-example = such as: { $message }
tooltip-diagnostics-group-open = Show each of them
tooltip-diagnostics-group-close = Fold them into one row

## Dialogs

dialog-open-error-title = Unable to Open Project
dialog-open-error-missing-config = No tarvelin.toml found in '{ $dir }'. Select an existing Tarvelin project folder or create a new project.
dialog-new-project-error-title = Unable to Create Project
dialog-settings-title = Settings
dialog-new-file-title = New File in { $locale }
dialog-new-file-label = File Name
dialog-new-file-placeholder = messages.{ $ext }
dialog-new-file-hint = Uses the .{ $ext } extension for this project's source format.
dialog-new-file-btn = Create
dialog-rename-file-title = Rename File
dialog-rename-file-label = New File Name
dialog-rename-file-hint = Extension .{ $ext } will be applied automatically.
dialog-rename-file-btn = Rename
dialog-delete-file-title = Delete File
dialog-delete-file-message = Permanently delete "{ $name }" from language { $locale }? This action cannot be undone.
dialog-delete-file-btn = Delete
dialog-delete-locale-title = Delete Language
dialog-delete-locale-message =
    Delete target language "{ $locale }" from { $project } and remove { NUMBER($count) ->
        [0] no localization file
        [one] its localization file
       *[other] its { NUMBER($count) } localization files
    } from disk? This cannot be undone.
dialog-delete-locale-kept = Other files in its folder are kept: { $files }
dialog-delete-locale-changed = The language's files changed since you confirmed, and nothing was deleted.
dialog-config-rewrite-comments = tarvelin.toml is written again without its comments.
dialog-config-rewrite-keys = tarvelin.toml is written again without the keys Tarvelin does not know.
dialog-config-rewrite-both = tarvelin.toml is written again without its comments and the keys Tarvelin does not know.
dialog-delete-locale-btn = Delete Language
dialog-remove-target-title = Remove Output Target
dialog-remove-target-message = Remove "{ $name }" from tarvelin.toml and delete its generated output files? This action cannot be undone.
dialog-remove-target-btn = Remove
dialog-cancel-btn = Cancel
dialog-close-btn = Close
dialog-discard-unsaved-title = Unsaved Changes
dialog-discard-unsaved-message = Your changes to { $path } could not be saved: { $error }. Closing now throws them away.
dialog-discard-unsaved-keep = Keep Editing
dialog-discard-unsaved-btn = Discard Changes
dialog-assistant-global-glossary-title = Change a Global Glossary?
dialog-assistant-global-glossary-make = The assistant asks to make the glossary { $name } global. Its terms then apply in every project. Until you agree, it belongs to this project alone.
dialog-assistant-global-glossary-write = { NUMBER($count) ->
        [one] The assistant asks to write a term into the global glossary { $name }, which applies in every project: { $terms }
       *[other] The assistant asks to write { NUMBER($count) } terms into the global glossary { $name }, which applies in every project: { $terms }
    }
dialog-assistant-global-glossary-delete = { NUMBER($count) ->
        [one] The assistant asks to remove a term from the global glossary { $name }, which applies in every project: { $terms }
       *[other] The assistant asks to remove { NUMBER($count) } terms from the global glossary { $name }, which applies in every project: { $terms }
    }
dialog-assistant-global-glossary-allow = Allow
dialog-assistant-global-glossary-refuse = Refuse
dialog-open-link-title = Open Another Address?
dialog-open-link-message = This link's text is not where it leads. It opens { $address }, on the host { $host }.
dialog-open-link-btn = Open Link
dialog-open-link-cancel = Cancel
dialog-project-info-title = Project info
dialog-workspace-info-title = Workspace info
dialog-info-source-format = Source format
dialog-info-source-language = Source language
dialog-info-target-languages = Target languages
dialog-info-output-formats = Output formats
dialog-info-path = Path
dialog-info-workspace-path = Workspace path
dialog-info-not-configured = Not configured
dialog-info-none = None
dialog-info-no-projects = No projects in workspace
dialog-delete-message-title = Delete Message
dialog-delete-message-body = Delete "{ $key }" from all language files in "{ $project }"? This cannot be undone.
dialog-delete-message-btn = Delete Message
dialog-about-title = About Tarvelin
dialog-about-version = Version { $version }
dialog-about-build-debug = Debug build
dialog-about-build-release = Release build
dialog-about-tagline = Localization studio for ICU MessageFormat 2 and Project Fluent
dialog-delete-glossary-title = Delete Glossary
dialog-outside-folders-title = Folders Outside the Project
dialog-outside-folders-write-group =
    { NUMBER($count) ->
        [one] Outputs written to one folder
       *[other] Outputs written to { NUMBER($count) } folders
    }
dialog-outside-folders-read-group =
    { NUMBER($count) ->
        [one] Sources read from one folder
       *[other] Sources read from { NUMBER($count) } folders
    }
dialog-outside-folders-cluster =
    { NUMBER($count) ->
        [one] One folder in { $folder }
       *[other] { NUMBER($count) } folders in { $folder }
    }
dialog-outside-folders-chosen = { NUMBER($count) } chosen
dialog-outside-folders-project = Project
dialog-outside-folders-location = Its folder
dialog-outside-folders-body = The configuration of this project reaches the folders above, outside its own. Nothing is read or written in them unless you allow it, folder by folder. Allow only a folder that you know this project should use.
dialog-outside-folder-read = Sources read from { $folder }
dialog-outside-folder-write = Outputs written to { $folder }
dialog-outside-folders-allow =
    { NUMBER($count) ->
        [one] Allow one folder
       *[other] Allow { NUMBER($count) } folders
    }
dialog-outside-folders-allow-none = Allow
dialog-outside-folders-refuse = Keep refused
dialog-delete-glossary-body = Delete the glossary "{ $name }" and all of its terms? This action cannot be undone.
dialog-db-deleted-title = Database Deleted
dialog-db-deleted-body = Tarvelin's local SQLite database was deleted while the app was running, so all open projects have been closed. Re-initialize the database to continue using Tarvelin. It will also be re-initialized automatically the next time you open the app.
dialog-db-deleted-reinit-btn = Re-initialize Database

## Editor pane and start screen

editor-placeholder-open = // Open a project folder containing tarvelin.toml to begin.
editor-placeholder-output = // Compiled output will appear here.
editor-read-error = // Unable to read { $path }: { $error }
editor-read-only-notice = This file cannot be saved, so it is shown read-only: { $error }
editor-gone-notice = { $path } was deleted or moved by another program. What you type stays here and is not saved: it is merged into the file if the file comes back, or written when you re-create it.
editor-gone-recreate-btn = Re-create File
editor-unsaved-gone = the file was deleted or moved
editor-unsaved-being-written = another program is still writing the file
tooltip-editor-gone-recreate = Write the editor's text to { $path } again
editor-no-file = No file selected
editor-empty-heading = Open a Tarvelin project or create a new one
editor-empty-open-btn = Open Project…
editor-empty-new-btn = New Project…
editor-empty-import-btn = Import…
editor-empty-recent-heading = Recent projects
editor-missing-project-heading = Project could no longer be found
editor-missing-project-body = "{ $name }" could not be found at { $path }. The folder may have been moved, renamed or deleted.
editor-missing-project-close-btn = Close Project

## Glossaries

glossary-kind-label = Glossary Type
glossary-kind-protected = Protected Terms
glossary-kind-terminology = Terminology
glossary-kind-forbidden = Forbidden Terms
glossary-kind-protected-desc = Brand names, product names, acronyms and code tokens exempted from translation
glossary-kind-terminology-desc = Approved multilingual translations per target locale
glossary-kind-forbidden-desc = Prohibited words or phrases with optional preferred replacements
glossary-scope-label = Scope
glossary-scope-project = Project
glossary-scope-workspace = Workspace
glossary-scope-global = Global
glossary-new-btn = New Glossary
glossary-add-term-btn = Add Term
glossary-import-btn = Import…
glossary-export-btn = Export…
glossary-delete-btn = Delete Glossary
glossary-ctx-edit-term = Edit term
glossary-edit-notes-placeholder = Notes (optional)
glossary-edit-save-btn = Save
glossary-edit-cancel-btn = Cancel
glossary-edit-case-sensitive = Case sensitive
glossary-edit-exact-match = Exact match
glossary-edit-translations-label = Target locale translations
glossary-edit-translation-placeholder = Translation for { $locale }
glossary-edit-no-target-locales = No target languages are configured for this glossary scope.
glossary-ctx-delete-term = Delete term
glossary-filter-placeholder = Filter terms…
glossary-term-placeholder = Term (e.g. Tarvelin)
glossary-def-placeholder = Definition or notes (optional)
glossary-replacement-placeholder = Preferred replacement (optional)
glossary-empty-terms = No terms in this glossary yet. Add a term above or ask the AI assistant to populate it.
glossary-col-term = Term
glossary-col-case = Case
glossary-col-exact = Exact
glossary-col-details = Definition / Notes
glossary-col-replacement = Replacement
glossary-wizard-title = New Glossary
glossary-wizard-step-basics = Basics
glossary-wizard-name-placeholder = Glossary name (e.g. Brand Names)
glossary-wizard-desc-placeholder = Description (optional)
glossary-wizard-create-btn = Create Glossary

## Import wizard

import-wizard-title = Import Localizations
import-wizard-step-folder = Select a folder containing localization files (single or mixed formats). Tarvelin will scan and detect all supported files automatically.
import-wizard-pick-folder-btn = Choose Folder…
import-wizard-no-files = No supported localization files were found in "{ $path }".
import-wizard-scan-error = Unable to scan folder: { $error }
import-wizard-found-summary =
    { NUMBER($total) ->
        [one] { $selected } of { NUMBER($total) } file selected
       *[other] { $selected } of { NUMBER($total) } files selected
    }
import-wizard-skipped-show = Show what was left out ({ $count })
import-wizard-skipped-hide = Hide what was left out
import-wizard-skipped-list = Left out of the import
import-wizard-skip-tooling-folder = dependencies, build output or version control: not searched
import-wizard-skip-link = a link: links are not followed
import-wizard-skip-configuration = a project configuration
import-wizard-skip-not-localization = not a localization file
import-wizard-skip-configuration-override = texts for one device configuration, which override the language's own there
import-wizard-skip-unreadable = could not be read: { $detail }
import-wizard-skip-not-recognised = no localization file of a kind this extension has
import-wizard-skip-not-recognised-because = could not be read as a localization file: { $detail }
import-wizard-select-all = Select All
import-wizard-deselect-all = Deselect All
import-wizard-source-language-label = Source Language
import-wizard-source-language-hint = Choose which discovered language is the source of truth for the new project.
import-wizard-project-name-label = Project Name
import-wizard-project-name-placeholder = Enter project name…
import-wizard-dest-folder-label = Destination Folder
import-wizard-dest-folder-placeholder = No destination folder chosen yet
import-wizard-resolved-path = Will create project in "{ $path }"
import-wizard-output-format-label = Source Format
import-wizard-output-format-hint = The format the new project keeps its messages in, which you edit from now on. The imported files, such as PO or JSON, are read once; as build targets, every build writes them again.
import-wizard-preserve-comments = Preserve translator comments
import-wizard-preserve-comments-desc = Carry over comments and descriptions from imported files into the generated source files.
import-wizard-add-targets = Add imported formats as build targets
import-wizard-add-targets-desc = Automatically configure matching output targets in tarvelin.toml for each imported format.
import-wizard-back-btn = Back
import-wizard-next-btn = Next
import-wizard-import-btn = Import Project
import-wizard-dest-exists = A tarvelin.toml already exists in "{ $path }". Choose an empty destination folder.
import-wizard-import-error = Import failed: { $error }
import-wizard-duplicates-summary = { $total } duplicate keys found across imported files ({ $conflicting } conflicting, { $identical } identical)
import-wizard-duplicates-hint = Choose a default policy below, or pick which source file wins for any individual key.
import-wizard-dup-strategy-label = Default Duplicate Handling
import-wizard-dup-strategy-deduplicate = Deduplicate (Keep First)
import-wizard-dup-strategy-prefix = Prefix with File Stem
import-wizard-dup-strategy-keep = Keep All (Manual)
import-wizard-dup-badge-conflict = Conflict
import-wizard-dup-badge-identical = Identical
import-wizard-dup-prefix-key-btn = Prefix All

## Highlighter languages

lang-fluent = Fluent
lang-icu-mf2 = ICU MF2
lang-toml = TOML
lang-json = JSON
lang-xml = XML
lang-apple-strings = Apple Strings
lang-gettext-po = Gettext PO
lang-csv = CSV
lang-tsv = TSV
lang-rust = Rust
lang-java-properties = Java Properties
lang-yaml = YAML
lang-php = PHP
lang-plain-text = Plain Text

## Menu bar

menu-app-name = Tarvelin
menu-settings = Settings…
menu-services = Services
menu-hide-app = Hide Tarvelin
menu-hide-others = Hide Others
menu-show-all = Show All
menu-quit = Quit Tarvelin
menu-file = File
menu-new-window = New Window
menu-new-project = New Project…
menu-open-project = Open Project…
menu-import-project = Import…
menu-open-recent = Open Recent
menu-no-recent-projects = No Recent Projects
menu-clear-recents = Clear Recent
menu-close-project-tab = Close Project Tab
menu-close-window = Close Window
menu-edit = Edit
menu-undo = Undo
menu-redo = Redo
menu-cut = Cut
menu-copy = Copy
menu-paste = Paste
menu-select-all = Select All
menu-project = Project
menu-build-all-targets = Build All Targets
menu-next-project-tab = Next Project Tab
menu-prev-project-tab = Previous Project Tab
menu-view = View
menu-view-command-palette = Command Palette…
menu-view-diagnostics = Diagnostics & Warnings
menu-view-ai-assistant = AI Assistant
menu-window = Window
menu-minimize = Minimize
menu-zoom = Zoom
menu-switch-window = Switch Window
menu-about = About Tarvelin
menu-find-in-projects = Find in Projects…

## Project actions

modal-select-project-new-file = New Source File — Select Project
modal-select-project-add-language = Add Language — Select Project
modal-select-project-add-target = Add Target — Select Project
modal-select-project-enforce-protected = Enforce Protected Terms — Select Scope
modal-add-language-title = Add Language — { $project }
modal-add-target-title = Add Target — { $project }
modal-enforce-protected-title = Enforce Protected Terms — { $project }
modal-enforce-protected-none = Up to date
modal-enforce-protected-count =
    { NUMBER($count) ->
        [one] { NUMBER($count) } to revert
       *[other] { NUMBER($count) } to revert
    }
modal-enforce-protected-confirm-body =
    Revert { NUMBER($translations) ->
        [one] { NUMBER($translations) } translated entry
       *[other] { NUMBER($translations) } translated entries
    } across { NUMBER($messages) ->
        [one] { NUMBER($messages) } message
       *[other] { NUMBER($messages) } messages
    } and { NUMBER($locales) ->
        [one] { NUMBER($locales) } locale
       *[other] { NUMBER($locales) } locales
    } in "{ $project }" back to their protected source text?
modal-enforce-protected-sample = To revert: { $sample }
modal-enforce-protected-changed = The files or the protected terms changed since you confirmed, and nothing was reverted. This is what enforcing would do now.
modal-enforce-protected-confirm-note = Only existing exact-match protected entries are updated. Missing keys and existing comments are left untouched.
modal-enforce-protected-confirm-btn = Enforce Protected Terms
modal-select-project-sync-keys = Sync Missing Keys — Select Scope
modal-sync-keys-title = Sync Missing Keys — { $project }
modal-sync-keys-in-sync = In sync
modal-sync-keys-missing-tag = +{ NUMBER($count) } missing
modal-sync-keys-delete-tag = -{ NUMBER($count) } to delete
modal-sync-keys-confirm-add-only =
    Add { NUMBER($missing) ->
        [one] { NUMBER($missing) } missing key
       *[other] { NUMBER($missing) } missing keys
    } across { NUMBER($locales) ->
        [one] { NUMBER($locales) } locale
       *[other] { NUMBER($locales) } locales
    } in "{ $project }" using the source text?
modal-sync-keys-confirm-delete-only =
    Delete { NUMBER($extra) ->
        [one] { NUMBER($extra) } extraneous key
       *[other] { NUMBER($extra) } extraneous keys
    } across { NUMBER($locales) ->
        [one] { NUMBER($locales) } locale
       *[other] { NUMBER($locales) } locales
    } in "{ $project }" that no longer exist in the source locale?
modal-sync-keys-confirm-add-and-delete =
    Add { NUMBER($missing) ->
        [one] { NUMBER($missing) } missing key
       *[other] { NUMBER($missing) } missing keys
    } and delete { NUMBER($extra) ->
        [one] { NUMBER($extra) } extraneous key
       *[other] { NUMBER($extra) } extraneous keys
    } across { NUMBER($locales) ->
        [one] { NUMBER($locales) } locale
       *[other] { NUMBER($locales) } locales
    } in "{ $project }"?
modal-sync-keys-delete-warning-title =
    This will permanently delete { NUMBER($count) ->
        [one] { NUMBER($count) } extraneous target-only key
       *[other] { NUMBER($count) } extraneous target-only keys
    }
modal-sync-keys-delete-warning-body = Keys present in target locales that do not exist in the source locale will be removed: { $sample }
modal-sync-keys-delete-warning-more = { $sample } (+{ NUMBER($more) } more)
modal-sync-keys-confirm-note = Missing keys are seeded from the source locale in their matching files. Existing translations are preserved.
modal-sync-keys-confirm-btn = Sync Keys
modal-config-rewrite-warning = Choosing one writes tarvelin.toml again, without its comments and the keys Tarvelin does not know.
modal-sync-keys-changed-on-disk = The files changed since you confirmed, and nothing was synced. This is what the sync would do now.
modal-no-open-projects = No projects are currently open.
modal-no-open-projects-hint = Open or create a project first to continue.
modal-project-not-configured = Setup required
modal-target-already-added = Added

## Notifications

notification-seed-failed-title = Language Files Not Started
notification-seed-failed-body = The files of { $language } could not be started from the source language: { $error }
notification-settings-unsaved-title = Settings Not Saved
notification-settings-unsaved-body = Your settings could not be written: { $error }. Your answers hold until Tarvelin closes, and it asks again when it next starts.
notification-glossary-term-added = Added "{ $term }" to { $glossary }
notification-glossary-exported = Exported to { $file }.
notification-glossary-lost-case = { NUMBER($count) ->
        [one] { NUMBER($count) } term matches in any letter case; the file cannot say so, and it reads back as case-sensitive.
       *[other] { NUMBER($count) } terms match in any letter case; the file cannot say so, and they read back as case-sensitive.
    }
notification-glossary-lost-replacements = { NUMBER($count) ->
        [one] The file cannot carry replacements: { NUMBER($count) } term's replacement is left out.
       *[other] The file cannot carry replacements: { NUMBER($count) } terms' replacements are left out.
    }
notification-glossary-lost-kind = The file cannot say that the terms are { $kind }: it reads back as terminology.
notification-glossary-lost-chars = { NUMBER($count) ->
        [one] { NUMBER($count) } control character cannot be written in the file and is written as �.
       *[other] { NUMBER($count) } control characters cannot be written in the file and are written as �.
    }
notification-glossary-imported = { NUMBER($count) ->
        [one] Imported { NUMBER($count) } term into { $glossary }.
       *[other] Imported { NUMBER($count) } terms into { $glossary }.
    }
notification-glossary-repeated = { NUMBER($count) ->
        [one] The file names { $terms } more than once: its last row is kept.
       *[other] The file names { $terms } more than once: the last row of each is kept.
    }
notification-glossary-case-unsaid = The file cannot say that a term matches in any letter case, nor give a replacement: every term was imported case-sensitive and without one.
notification-glossary-kind-unsaid = The file cannot say whether its terms are protected or forbidden: they were imported as { $kind }.
notification-enforce-protected-title = Enforce Protected Terms
notification-enforce-protected-success =
    Reverted { NUMBER($translations) ->
        [one] { NUMBER($translations) } entry
       *[other] { NUMBER($translations) } entries
    } across { NUMBER($messages) ->
        [one] { NUMBER($messages) } message
       *[other] { NUMBER($messages) } messages
    } in { NUMBER($locales) ->
        [one] { NUMBER($locales) } locale
       *[other] { NUMBER($locales) } locales
    }.
notification-enforce-protected-noop = All protected terms are already up to date.
notification-enforce-protected-failed = Failed to enforce protected terms: { $error }
notification-outside-change-title = Changed Elsewhere Too
notification-outside-change-kept-both =
    Another program changed { $path } where you were typing. { NUMBER($places) ->
        [one] In { NUMBER($places) } place
       *[other] In { NUMBER($places) } places
    } both versions are kept, the other program's first: keep the right one.
notification-outside-change-emptied = Another program emptied { $path } while you were typing. Your whole text is kept in the editor and saved in place of the emptied file.
notification-outside-change-held-open = Another program still has { $path } open for writing, but has written nothing to it for a long while. Your typing no longer waits for it: what the file held is now in the editor with your text, and saved. If it writes more, that comes in as another change.
notification-outside-change-after-emptying = Another program wrote { $path } after emptying it. What it wrote is now in the editor with your text, and saved.
notification-outside-change-kept-beside = A save of { $path } ended with the program just as another program wrote the file. What the other program wrote is kept beside it as { $kept }; your text as last saved stays in { $path }. Take what you need from the other file, then delete it.
notification-sync-keys-title = Sync Missing Keys
notification-sync-keys-added =
    Added { NUMBER($added) ->
        [one] { NUMBER($added) } missing key
       *[other] { NUMBER($added) } missing keys
    } across { NUMBER($locales) ->
        [one] { NUMBER($locales) } locale
       *[other] { NUMBER($locales) } locales
    }.
notification-sync-keys-deleted =
    Deleted { NUMBER($deleted) ->
        [one] { NUMBER($deleted) } extraneous key
       *[other] { NUMBER($deleted) } extraneous keys
    } across { NUMBER($locales) ->
        [one] { NUMBER($locales) } locale
       *[other] { NUMBER($locales) } locales
    }.
notification-sync-keys-added-and-deleted =
    Added { NUMBER($added) ->
        [one] { NUMBER($added) } missing key
       *[other] { NUMBER($added) } missing keys
    } and deleted { NUMBER($deleted) ->
        [one] { NUMBER($deleted) } extraneous key
       *[other] { NUMBER($deleted) } extraneous keys
    } across { NUMBER($locales) ->
        [one] { NUMBER($locales) } locale
       *[other] { NUMBER($locales) } locales
    }.
notification-sync-keys-noop = Target locale keys are already in sync with the source locale.
notification-sync-keys-failed = Failed to sync keys: { $error }
notification-batch-failed-in = in { $project }: { $error }.
notification-batch-changed = Changed before the failure: { $projects }.
notification-batch-unchanged = Not changed: { $projects }.
notification-build-title = Build All Targets
notification-build-success-title = Build Succeeded
notification-build-warnings-title = Build Completed with Warnings
notification-build-failed-title = Build Failed
notification-build-no-projects = No configured projects are open to build.
notification-build-projects =
    { NUMBER($count) ->
        [one] { NUMBER($count) } project
       *[other] { NUMBER($count) } projects
    }
notification-build-summary = { $projects } · { $errors } · { $warnings } · { $duration }
notification-target-added-title = Target Added
notification-target-added-body = Added { $target } to { $project }.
notification-language-added-title = Language Added
notification-language-added-body = Added { $language } to { $project }.
notification-import-complete-title = Import Complete
notification-import-complete-body = Imported { $count } source files into { $project }.
notification-already-open-other-window = This project or workspace is already open in another window. Switched to that window.
notification-db-reinitialized = Local SQLite database re-initialized.

## Output groups

output-group-apple = Apple
output-group-android = Android
output-group-flutter = Flutter
output-group-fluent = Fluent
output-group-rust = Rust
output-group-icu = ICU
output-group-i18next = i18next
output-group-next-intl = next-intl
output-group-csv = CSV
output-group-tsv = TSV
output-group-gettext = Gettext
output-group-xliff = XLIFF
output-group-qt = Qt
output-group-windows = Windows
output-group-dotnet = .NET / WPF
output-group-mozilla = Mozilla
output-group-go = Go
output-group-kotlin = Kotlin / Compose
output-group-vue = Vue
output-group-java = Java
output-group-yaml = YAML
output-group-ruby = Ruby
output-group-php = PHP
output-group-laravel = Laravel
output-group-toml = TOML
output-group-chrome = Chrome
output-group-react = React
output-group-angular = Angular
output-group-nette = Nette

## Colour palettes

palette-tarvelin = Tarvelin
palette-tokyo-night = Tokyo Night
palette-catppuccin = Catppuccin
palette-one = One
palette-github = GitHub
palette-solarized = Solarized
palette-gruvbox = Gruvbox
palette-rose-pine = Rosé Pine
palette-nord = Nord
palette-ayu = Ayu
palette-everforest = Everforest

## Message preview

preview-modal-title = Message Preview
preview-modal-schema-toggle = Variables
preview-modal-schema-empty = This message has no variables.
preview-modal-schema-reset = Reset defaults
preview-modal-schema-kind-number = number
preview-modal-schema-hints = Options: { $hints }
preview-modal-var-placeholder = Enter value for { $name }…
preview-modal-var-aria = Value for variable { $name }
preview-modal-status-source = Source
preview-modal-status-translated = Translated
preview-modal-status-untranslated = Untranslated
preview-modal-status-missing = Missing
preview-modal-missing-text = No translation in this language
preview-modal-empty-text = (empty)
preview-modal-locales-empty = No languages available.

## Settings dialog

settings-tabs-label = Settings Sections
settings-tab-appearance = Appearance
settings-tab-ai-providers = AI Providers
settings-tab-translate = Translate
settings-appearance-heading = Appearance Mode
settings-palette-heading = Color Palette
settings-translate-heading = Automatic Translation
settings-translate-auto-new-lang = Automatically translate when a new language is added
settings-translate-auto-new-lang-desc = After creating a new language and copying source files, automatically prompt the AI assistant to translate it.
settings-ai-keys-desc = API keys saved here are stored securely in your operating system's credential store and take priority over environment variables.
settings-ai-keyring-unavailable = OS credential store unavailable ({ $error }). Configure API keys via environment variables instead.
settings-ai-key-placeholder = Paste API key…
settings-ai-key-placeholder-saved = Saved in OS keyring — paste to replace
settings-ai-key-placeholder-env = Inherited from environment — paste to override
settings-ai-key-save = Save
settings-ai-key-remove = Remove
settings-ai-source-keyring = Keyring
settings-ai-source-env = Env
settings-ai-source-none = Not set
settings-ai-save-error = Failed to update OS keyring: { $error }
settings-ai-search-placeholder = Filter AI providers…
settings-ai-search-empty = No matching AI providers.

## Sidebar

sidebar-status-command-palette = Commands

## Source formats

source-format-icu-v2 = ICU MessageFormat v2 (.mf2)
source-format-fluent = Project Fluent (.ftl)

## Status indicators

status-no-project = No project
status-needs-setup = Setup required
status-up-to-date = Up to date
status-building = Building...
status-compiling = Compiling...
status-warnings =
    { NUMBER($count) ->
        [one] { NUMBER($count) } warning
       *[other] { NUMBER($count) } warnings
    }
status-errors =
    { NUMBER($count) ->
        [one] { NUMBER($count) } error
       *[other] { NUMBER($count) } errors
    }
status-read-only = Read-only
status-output-summary =
    { NUMBER($targets) ->
        [one] { NUMBER($targets) } target
       *[other] { NUMBER($targets) } targets
    } · { NUMBER($files) ->
        [one] { NUMBER($files) } output
       *[other] { NUMBER($files) } outputs
    }
status-ai-editing = AI editing
status-ai-readonly = AI Control · Read-only
status-watcher-paused = Watcher paused
status-db-syncing = Indexing DB…
status-db-sync-failed = DB not updated
status-db-syncing-progress = Indexing DB ({ $completed }/{ $total })

## Project overview

summary-view-label = Project Overview
summary-workspace-view-label = Workspace Overview
summary-workspace-config-btn = Configuration
summary-workspace-projects-count =
    { NUMBER($count) ->
        [1] 1 project
       *[other] { NUMBER($count) } projects
    }
summary-workspace-no-messages = No source messages found in this workspace.
summary-loading = Computing project status…
summary-unavailable = The project status cannot be computed
summary-source-locale-badge = { $locale } (source)
summary-stat-messages = Messages
summary-stat-coverage = Coverage
summary-stat-missing = Missing Keys
summary-stat-untranslated = Untranslated
summary-stat-protected = Protected
summary-stat-duplicates = Duplicates
summary-stat-extra = Extraneous
summary-locales-heading = Languages
summary-no-target-locales = No target languages configured yet.
summary-add-locales-btn = Configure Languages
summary-locale-translated = { $count } translated
summary-locale-untranslated = { $count } untranslated
summary-locale-missing = { $count } missing
summary-locale-duplicates = { $count } duplicate
summary-locale-extra = { $count } extra
summary-search-placeholder = Filter keys or source text…
summary-filter-label = Message Filter
summary-filter-all = All
summary-filter-issues = Issues
summary-filter-missing = Missing
summary-filter-untranslated = Untranslated
summary-filter-protected = Protected
summary-filter-duplicates = Duplicates
summary-filter-extra = Extraneous
summary-filter-translated = Translated
summary-items-heading = Source Messages
summary-column-key = Key
summary-column-source = Source text
summary-items-count = { $shown } of { $total }
summary-items-empty = No source messages found in { $locale }.
summary-items-no-match = No messages match the current filter.
summary-badge-translated = { $locale } ✓
summary-badge-untranslated = { $locale } · Untranslated
summary-badge-protected = { $locale } · Protected
summary-badge-missing = { $locale } · Missing
summary-badge-duplicate = Duplicate
summary-item-state-spoken = { $locale } { $state }
summary-item-spoken = { $key }, { $source }: { $states }
summary-extra-heading = Extraneous Keys (Missing from Source)
summary-duplicates-heading = Duplicate Keys
summary-duplicate-first = First: { $location }
summary-duplicate-again = Duplicate: { $location }
summary-locale-filter-clear = Language: { $locale }
summary-ctx-preview-message = Preview
summary-ctx-do-not-translate = Do not translate
summary-ctx-delete-message = Delete message

## Tabs

tab-project-label = Project

## Target formats

target-format-fluent = Fluent (.ftl)
target-format-rust-keys = Rust Keys (.rs)
target-format-apple-xcstrings = Apple String Catalog (.xcstrings)
target-format-apple-strings = Apple Strings (.strings/.stringsdict)
target-format-apple-xcloc = Apple Xcode Catalog (.xcloc)
target-format-apple-plist = Apple Property List (.plist)
target-format-android-xml = Android XML (strings.xml)
target-format-flutter-arb = Flutter ARB (.arb)
target-format-csv = CSV (.csv)
target-format-tsv = TSV (.tsv)
target-format-icu-v1 = ICU MessageFormat v1
target-format-icu-v2 = ICU MessageFormat v2
target-format-i18next = i18next (.json)
target-format-next-intl = next-intl (.json)
target-format-gettext-po = GNU gettext (.po)
target-format-gettext-pot = GNU gettext Template (.pot)
target-format-xliff-v1 = XLIFF 1.2 (.xlf)
target-format-xliff-v2 = XLIFF 2.0 (.xlf)
target-format-xliff-v21 = XLIFF 2.1 (.xlf)
target-format-xliff-v22 = XLIFF 2.2 (.xlf)
target-format-qt-ts-id = Qt Linguist ID-based (.ts)
target-format-qt-ts-context = Qt Linguist Context-based (.ts)
target-format-windows-resjson = Windows RESJSON (.resjson)
target-format-windows-rc = Windows RC (.rc)
target-format-wix-wxl = WiX Localization (.wxl)
target-format-wpf-xaml = WPF XAML (.xaml)
target-format-dotnet-resx = .NET RESX (.resx)
target-format-windows-resw = Windows RESW (.resw)
target-format-mozilla-dtd = Mozilla DTD (.dtd)
target-format-go-i18n-json = Go go-i18n (.json)
target-format-go-i18n-toml = Go go-i18n (.toml)
target-format-compose-resources = Compose Resources (.xml)
target-format-vue-i18n-json = Vue I18n (.json)
target-format-vue-i18n-yaml = Vue I18n (.yaml)
target-format-java-properties = Java Properties (.properties)
target-format-yaml = YAML (.yaml/.yml)
target-format-ruby-i18n = Ruby i18n (.yml)
target-format-php-array = PHP Arrays (.php)
target-format-laravel-json = Laravel JSON (.json)
target-format-toml = TOML (.toml)
target-format-chrome-json = Chrome Extension JSON (messages.json)
target-format-react-intl-json = React Intl JSON (.json)
target-format-angular-translate-json = Angular Translate JSON (.json)
target-format-nette-neon = Nette NEON (.neon)

## Appearance

theme-system-label = System
theme-light-label = Light
theme-dark-label = Dark
theme-system-desc = Follow the desktop's light or dark appearance automatically.
theme-light-desc = Always use the light color theme.
theme-dark-desc = Always use the dark color theme.

## Toolbar search

toolbar-search-placeholder = Search…
toolbar-search-aria-label = Search translations, comments and annotations
toolbar-search-tooltip = Search across open projects
toolbar-search-clear-tooltip = Clear search
toolbar-search-no-results = No matching messages or comments
toolbar-search-no-projects = Open a project to search translations
toolbar-search-type-comment = Comment
toolbar-search-type-annotation = Annotation
toolbar-search-type-term = Term
toolbar-search-type-resource-comment = File comment
toolbar-search-type-glossary = Glossary

## Tooltips and accessibility labels

tooltip-ws-config-close = Return to Workspace Overview
tooltip-config-close = Return to Project Overview
tooltip-ws-config-name = Display name shown for this workspace (optional; defaults to folder name)
tooltip-ws-config-add-member-input = Enter a relative or absolute path to a member project directory
tooltip-ws-config-add-member-browse = Choose a member project folder on disk
tooltip-ws-config-add-member-submit = Add this project to workspace members
tooltip-ws-config-remove-member = Remove this member from the workspace (files on disk are kept)
tooltip-ws-config-remove-member-last = A workspace must contain at least one member
tooltip-summary-workspace-config = Edit workspace configuration and members
tooltip-summary-project-config = Edit project configuration and targets
tooltip-toolbar-overflow-projects = Show projects outside the visible tab bar
tooltip-toolbar-project-tab = Switch to project { $name } ({ $path })
tooltip-toolbar-close-project = Close project { $name }
tooltip-toolbar-build-status = Build status: { $status }
tooltip-toolbar-db-sync-failed = The local database could not be updated, and is tried again: { $error }
tooltip-toolbar-ai-editing = AI Assistant is currently editing this project
tooltip-tree-workspace = Workspace: { $name }
tooltip-tree-project = Open project overview for { $name }
tooltip-tree-config = Open the project configuration
tooltip-tree-locale = Language folder: { $locale }
tooltip-tree-source-file = Open source file { $name } ({ $locale })
tooltip-tree-output-root = Generated output targets
tooltip-tree-output-group = Output group: { $name }
tooltip-tree-output-file = View generated output file { $name }
tooltip-tree-add-locale-search = Filter available target languages
tooltip-tree-add-target-search = Filter available output targets
tooltip-editor-source = Source message editor
tooltip-editor-output = Read-only compiled output viewer
editor-source-named = Source message editor: { $file }
editor-output-named = Read-only compiled output viewer: { $file }
tooltip-editor-ai-stop = Stop the active AI Assistant turn and unlock editing
tooltip-editor-empty-open = Open an existing Tarvelin project or workspace folder
tooltip-editor-empty-new = Create a new Tarvelin project in an empty folder
tooltip-editor-empty-recent = Open recent project { $path }
tooltip-config-mode-gui = Edit tarvelin.toml using the visual form
tooltip-config-mode-toml = Edit tarvelin.toml directly as raw TOML text
tooltip-diagnostics-close = Hide Diagnostics & Warnings panel
tooltip-diagnostics-row = Jump to { $location } in editor
tooltip-diagnostics-row-no-location = Compiler diagnostic: { $code }
tooltip-ai-model-select = Choose the AI provider and model for translation
tooltip-ai-open-keys = Configure AI provider API keys in Settings
tooltip-ai-refresh-models = Reload available AI models from configured providers
tooltip-ai-clear-chat = Clear the current AI conversation
tooltip-ai-close = Hide AI Assistant panel
tooltip-ai-open-narrow = Show the AI Assistant beside the editor, which then has less room in this narrow window
tooltip-ai-configure-keys = Open Settings to configure AI provider API keys
tooltip-ai-quick-prompt = Send this prompt to the AI Assistant
tooltip-ai-chat-input = Message for the AI Translation Assistant (Enter to send, Shift+Enter for newline, Esc to unfocus)
tooltip-ai-chat-send = Send message to AI Assistant
tooltip-ai-chat-stop = Stop the current AI response
tooltip-dialog-cancel = Close dialog without making changes
tooltip-outside-folders-allow = Let this project use the folders you chose from now on; the others stay refused
tooltip-outside-folders-allow-none = Choose the folders to allow first
tooltip-outside-folder-row = Allow or refuse { $folder }
tooltip-outside-folders-refuse = Leave these folders untouched; the project's build reports them as refused
tooltip-dialog-close = Close dialog
tooltip-dialog-new-file-input = Enter the new message file name
tooltip-dialog-new-file-create = Create the new message file
tooltip-dialog-rename-file-input = Enter the replacement file name
tooltip-dialog-rename-file-confirm = Rename the selected file
tooltip-dialog-delete-file-confirm = Permanently delete this message file
tooltip-dialog-delete-locale-confirm = Permanently delete this target language and its files from disk
tooltip-dialog-remove-target-confirm = Remove this target from tarvelin.toml and delete generated outputs
tooltip-settings-tab-appearance = Configure light/dark appearance mode and color palette
tooltip-settings-tab-ai = Manage AI provider API keys in your OS keyring
tooltip-settings-tab-translate = Configure automatic translation behavior
tooltip-settings-translate-auto-new-lang = Automatically send a translation prompt to the AI assistant when a new language is added
tooltip-settings-theme-mode = Use { $mode } appearance mode
tooltip-settings-palette = Apply the { $palette } color palette
tooltip-settings-ai-search = Filter AI providers by name or environment variable
tooltip-settings-ai-key-input = API key for { $provider } ({ $env })
tooltip-settings-ai-key-save = Save { $provider } API key to your OS keyring
tooltip-settings-ai-key-remove = Remove { $provider } API key from your OS keyring
tooltip-config-switch-toml = Switch to raw TOML mode to fix syntax errors
tooltip-config-project-name = Display name for this localization project
tooltip-config-format-mf2 = Use Unicode ICU MessageFormat 2 (.mf2) source files
tooltip-config-format-fluent = Use Mozilla Project Fluent (.ftl) source files
tooltip-config-source-locale = Select the primary source language (BCP 47)
tooltip-config-remove-locale = Remove { $locale } from configured target languages
tooltip-config-add-locale = Add a target language to tarvelin.toml
tooltip-config-source-dir = Directory containing per-language source folders
tooltip-config-include = Comma-separated glob patterns matching source message files
tooltip-config-strict = Treat compiler warnings as build errors
tooltip-config-add-target = Add a new compiled output target
tooltip-config-target-format = Select the output format for this build target
tooltip-config-target-id = Unique identifier for this build target
tooltip-config-target-remove = Remove target { $id } from tarvelin.toml
tooltip-config-target-output = Output file or directory path for generated files
tooltip-config-target-comments = Emit source comments in generated output files
tooltip-config-target-plural-icu = Emit Android strings using ICU MessageFormat syntax
tooltip-config-target-plural-xml = Emit Android plurals using <plurals> XML resources
tooltip-summary-stat-messages = Show all source messages
tooltip-summary-stat-coverage = Filter to messages translated across target languages
tooltip-summary-stat-missing = Filter to messages missing in one or more target languages
tooltip-summary-stat-untranslated = Filter to messages still matching the source text
tooltip-summary-stat-protected = Filter to messages matching an active Protected Term
tooltip-summary-stat-duplicates = Filter to duplicate message keys
tooltip-summary-stat-extra = Filter to extraneous keys not present in the source language
tooltip-summary-configure-locales = Open tarvelin.toml to add or manage target languages
tooltip-summary-locale-row = Filter message list to language { $locale }
tooltip-summary-search = Filter messages by key or source text
tooltip-summary-search-clear = Clear message search filter
tooltip-summary-locale-filter-clear = Clear active language filter ({ $locale })
tooltip-summary-filter-all = Show every source message
tooltip-summary-filter-issues = Show messages with missing, untranslated, duplicate, or extraneous issues
tooltip-summary-filter-missing = Show messages missing from at least one target language
tooltip-summary-filter-untranslated = Show messages identical to the source text
tooltip-summary-filter-protected = Show messages matching an active Protected Term
tooltip-summary-filter-duplicates = Show duplicate key definitions
tooltip-summary-filter-extra = Show keys present only in target languages
tooltip-summary-filter-translated = Show messages translated in all target languages
tooltip-summary-jump-source = Jump to source definition of { $key }
tooltip-summary-jump-source-duplicate = Jump to duplicate definition of { $key } in source language
tooltip-summary-jump-locale-translated = Jump to { $locale } translation of { $key }
tooltip-summary-jump-locale-untranslated = Jump to untranslated { $locale } entry for { $key }
tooltip-summary-jump-locale-protected = Jump to protected { $locale } entry for { $key }
tooltip-summary-jump-locale-missing = Missing in { $locale } — jump to source definition of { $key }
tooltip-summary-jump-locale-duplicate = Jump to duplicate definition of { $key } in { $locale }
tooltip-summary-jump-extra = Jump to extraneous key { $key } in { $locale }
tooltip-summary-jump-dup-first = Jump to first definition of { $key } at { $location }
tooltip-summary-jump-dup-again = Jump to duplicate definition of { $key } at { $location }
tooltip-summary-preview-message = Preview this message
tooltip-preview-schema-toggle = Show or hide variable values to test this message
tooltip-preview-schema-reset = Reset all variable values to their defaults
tooltip-preview-var-input = Experiment with different values for { $name }
tooltip-dialog-delete-message = Permanently delete this message from all language files in the project
tooltip-command-palette-close = Close command palette (Esc)
tooltip-command-palette-filter = Filter available commands
tooltip-sidebar-command-palette = Open command palette
tooltip-modal-enforce-protected-confirm = Revert translated protected terms back to source text
tooltip-modal-sync-keys-confirm = Synchronize target locale keys with the source locale
tooltip-modal-back = Back to project selection
tooltip-modal-close = Close (Esc)
tooltip-import-dup-deduplicate = Keep the first file's definition for each duplicate key and drop others
tooltip-import-dup-prefix = Rename colliding keys to include their file stem so every value is kept
tooltip-import-dup-keep = Keep all duplicate keys as-is to resolve manually in the editor
tooltip-import-dup-prefix-key = Namespace "{ $key }" with each file's stem so all values are preserved
tooltip-import-dup-keep-stem = Keep the definition of "{ $key }" from "{ $stem }"
tooltip-import-pick-source = Choose a folder containing localization files to scan
tooltip-import-pick-dest = Choose the destination folder for the new Tarvelin project
tooltip-import-select-all = Select all discovered localization files
tooltip-import-deselect-all = Deselect all discovered localization files
tooltip-import-source-language = Set { $locale } as the source language
tooltip-import-format-option = Emit imported messages as { $format }
tooltip-import-preserve-comments = Preserve translator comments when generating source files
tooltip-import-add-targets = Automatically add build targets for imported formats
tooltip-import-back = Return to the previous step
tooltip-import-next = Continue to output settings
tooltip-import-submit = Create the new Tarvelin project and import selected files
tooltip-empty-import = Import existing localizations from Apple, Android, Flutter, Gettext, XLIFF, JSON, YAML, and more
tooltip-ai-usage-summary = Session usage: { $input } input, { $output } output ({ $total } total) in { $duration }
tooltip-ai-usage-summary-details = Session usage: { $input } input, { $output } output ({ $total } total; { $details }) in { $duration }
tooltip-ai-usage-duration-only = Total session duration: { $duration }
tooltip-ai-usage-turn = Turn usage: { $input } input, { $output } output ({ $total } total) in { $duration }
tooltip-ai-usage-turn-details = Turn usage: { $input } input, { $output } output ({ $total } total; { $details }) in { $duration }
tooltip-ai-usage-turn-duration-only = Turn duration: { $duration }
tooltip-editor-missing-project-close = Remove this missing project from the window
tooltip-tree-project-missing = Project folder could no longer be found on disk
tooltip-tree-config-error = Configuration file has syntax or validation errors
tooltip-glossary-scope-project = Limit this glossary to the current project
tooltip-glossary-scope-workspace = Share this glossary across all projects in this workspace
tooltip-glossary-scope-global = Apply this glossary to all projects
tooltip-glossary-edit-term = Edit this term
tooltip-dialog-db-deleted-reinit = Create a fresh local SQLite database now
tooltip-toolbar-db-sync = Indexing "{ $project }" into the local SQLite database
tooltip-toolbar-db-sync-progress = Indexing "{ $project }" into the local SQLite database ({ $completed }/{ $total })

## Project tree

tree-no-project = No project loaded
tree-config = Configuration
tree-locale-source = { $locale } (source)
tree-output-heading = Targets
tree-ctx-open-overview = Open Overview
tree-ctx-open-config = Open Configuration
tree-ctx-project-info = Project info
tree-ctx-build-project = Build Project
tree-ctx-new-file = New File…
tree-ctx-add-language = Add Language
tree-ctx-add-target = Add Target
tree-ctx-rename = Rename…
tree-ctx-delete = Delete…
tree-ctx-delete-locale = Delete Language…
tree-ctx-close-project = Close Project
tree-ctx-open-workspace-overview = Open Workspace Overview
tree-ctx-workspace-info = Workspace info
tree-ctx-close-workspace = Close Workspace
tree-ctx-remove-target = Delete Target…
tree-add-locale-search-placeholder = Filter languages…
tree-add-locale-search-empty = No matching languages.
tree-add-target-search-placeholder = Filter targets…
tree-add-target-search-empty = No matching targets.
tree-glossaries-root = Glossaries

## Workspace configuration editor

ws-config-editor-title = Workspace Configuration
ws-config-close-btn = Close
ws-config-field-name = Workspace Name
ws-config-field-name-placeholder = Optional workspace display name
ws-config-section-members = Workspace Members
ws-config-remove-note = Removing a member from the workspace only updates tarvelin.toml and does not delete any files from disk.
ws-config-add-member-placeholder = Relative path to project folder (e.g. apps/web)
ws-config-add-member-btn = Add Member
ws-config-browse-member-btn = Browse…
ws-config-err-empty-path = Enter a project folder path to add.
ws-config-err-duplicate = This project is already a member of the workspace.
ws-config-err-parse-banner = Failed to parse workspace tarvelin.toml. Fix the syntax in TOML mode.
