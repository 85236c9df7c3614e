a = { $n ->
   [one] x
  *[other] { { "\u00A0" } }
}
-t = T
  .g = m
b = { -t.g } {{{
