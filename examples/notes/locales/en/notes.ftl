-brand = Notes

welcome = Welcome to { -brand }

new-note = New note
    .tooltip = Start an empty note

# $count is the number of notes in the open folder.
note-count =
    { $count ->
        [one] { $count } note
       *[other] { $count } notes
    }

delete-confirm = Delete “{ $title }”? This cannot be undone.
sync-offline = You are offline. { -brand } will sync when you are back.
