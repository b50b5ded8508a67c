# Prints N (default 4000) 80-bit patterns for `gon65537-cli format`, one a line, from a fixed
# seed: every class of encoding (zeros, denormals, pseudo-denormals, normals near the ends
# of the range and around the fixed-notation range, unnormals, infinities, pseudo-infinities,
# NaNs, pseudo-NaNs), significands with runs of equal bits (carries through the digits), and
# every spelling the input takes ("0x", lower case, the blank after the fourth digit, blanks
# and tabs around, a final CR). Its own generator, so every awk gives the same lines.
#   awk -v n=4000 -f tools/cross-values.awk
function next16() {  # 16 random bits: the top half of a 32-bit LCG (exact in doubles)
  state = (state * 69069 + 1) % 4294967296
  return int(state / 65536)
}
function below(k) { return next16() % k }
function word(    kind) {  # a random 16-bit word, often a run of ones or zeros
  kind = below(4)
  if (kind == 0) return 0
  if (kind == 1) return 65535
  return next16()
}
function hex4(v) { return sprintf("%04X", v) }
function significand(top,    w1) {  # 64 bits; top: 1 sets the integer bit, 0 clears it
  w1 = word() % 32768
  if (top) w1 += 32768
  return hex4(w1) hex4(word()) hex4(word()) hex4(word())
}
function spell(se, sig,    text) {
  text = se sig
  if (below(3) == 0) text = tolower(text)
  if (below(4) == 0) text = substr(text, 1, 4) " " substr(text, 5)
  if (below(4) == 0) text = "0x" text
  if (below(6) == 0) text = (below(2) ? " " : "\t") text
  if (below(6) == 0) text = text (below(2) ? "  " : "\t")
  if (below(8) == 0) text = text "\r"
  return text
}
BEGIN {
  if (n == "") n = 4000
  state = 20261215
  for (i = 0; i < n; i++) {
    sign = below(2) ? 32768 : 0
    c = below(12)
    if (c == 0) { e = 0; sig = "0000000000000000" }                       # zero
    else if (c == 1) { e = 0; sig = significand(0) }                      # denormal
    else if (c == 2) { e = 0; sig = significand(1) }                      # pseudo-denormal
    else if (c == 3) { e = 1 + below(32766); sig = significand(1) }       # normal, anywhere
    else if (c == 4) {                                                    # ends of the range
      e = below(2) ? 1 + below(3) : 32766 - below(3); sig = significand(1)
    }
    else if (c <= 6) { e = 16383 - 14 + below(66); sig = significand(1) }  # fixed notation
    else if (c == 7) { e = 16383 - 80 + below(160); sig = significand(1) } # and around it
    else if (c == 8) { e = 1 + below(32766); sig = significand(0) }       # unnormal
    else if (c == 9) { e = 32767; sig = below(2) ? "8000000000000000" : "0000000000000000" }
    else { e = 32767; sig = significand(below(2)) }                       # NaN, pseudo-NaN
    print spell(hex4(sign + e), sig)
  }
}
