-brand = Notes

welcome = Bienvenue dans { -brand }

new-note = Nouvelle note
    .tooltip = Commencer une note vide

note-count =
    { $count ->
        [one] { $count } note
       *[other] { $count } notes
    }

delete-confirm = Supprimer « { $title } » ? Cette action est définitive.
sync-offline = Vous êtes hors ligne. { -brand } se synchronisera à votre retour.
