-brand = Notes

welcome = مرحبًا بك في { -brand }

new-note = ملاحظة جديدة
    .tooltip = ابدأ ملاحظة فارغة

note-count =
    { $count ->
        [zero] لا توجد ملاحظات
        [one] ملاحظة واحدة
        [two] ملاحظتان
        [few] { $count } ملاحظات
        [many] { $count } ملاحظة
       *[other] { $count } ملاحظة
    }

delete-confirm = هل تريد حذف «{ $title }»؟ لا يمكن التراجع عن ذلك.
