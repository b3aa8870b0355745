#!/usr/bin/env python3
# Writes the two unrolled Keccak-f[1600] rounds of src/keccak.cpp (paste between the loop braces).
# and chi is written per lane with as few NOTs as the truth table allows.
import itertools
R = [[0,36,3,41,18],[1,44,10,45,2],[62,6,43,15,61],[28,55,25,21,56],[27,20,39,8,14]]
P = {(1,0),(2,0),(3,1),(2,2),(2,3),(0,4)}
cf = [sum((x,y) in P for y in range(5)) % 2 for x in range(5)]
df = [cf[(x+4)%5] ^ cf[(x+1)%5] for x in range(5)]

def chi_expr(names, flags, outflag):
    # names: stored b(X), b(X+1), b(X+2); flags: their complement bits; want stored output.
    best = None
    for nv, nw, op, nres in itertools.product([0,1],[0,1],['&','|'],[0,1]):
        ok = True
        for bits in range(8):
            s = [(bits >> i) & 1 for i in range(3)]          # stored bit values
            t = [s[i] ^ flags[i] for i in range(3)]          # true values
            want = (t[0] ^ ((1 - t[1]) & t[2])) ^ outflag
            v = s[1] ^ nv; w = s[2] ^ nw
            inner = (v & w) if op == '&' else (v | w)
            got = s[0] ^ inner ^ nres
            if got != want: ok = False; break
        if ok:
            cost = nv + nw + nres
            if best is None or cost < best[0]: best = (cost, nv, nw, op, nres)
    cost, nv, nw, op, nres = best
    v = ("~" if nv else "") + names[1]; w = ("~" if nw else "") + names[2]
    e = "%s ^ (%s %s %s)" % (names[0], v, op, w)
    return ("~(%s)" % e) if nres else e, cost

def round_(src, dst, rc):
    L = []; total = 0
    for x in range(5):
        L.append("    c%d = %s%d0 ^ %s%d1 ^ %s%d2 ^ %s%d3 ^ %s%d4;" % ((x,) + (src, x) * 5))
    for x in range(5):
        L.append("    d%d = c%d ^ rotl(c%d, 1);" % (x, (x+4) % 5, (x+1) % 5))
    for Y in range(5):
        bflag = [0]*5
        for X in range(5):
            y = X; x = (3 * (Y - 3 * X)) % 5
            bflag[X] = int((x, y) in P) ^ df[x]
            e = "%s%d%d ^ d%d" % (src, x, y, x)
            L.append("    b%d = %s;" % (X, "rotl(%s, %d)" % (e, R[x][y]) if R[x][y] else e))
        for X in range(5):
            idx = [X, (X+1) % 5, (X+2) % 5]
            expr, cost = chi_expr(["b%d" % i for i in idx], [bflag[i] for i in idx], int((X, Y) in P))
            total += cost
            L.append("    %s%d%d = %s;" % (dst, X, Y, expr))
    L.append("    %s00 ^= %s;" % (dst, rc))
    return L, total
a, t1 = round_("a", "e", "kRoundConstants[round]")
b, t2 = round_("e", "a", "kRoundConstants[round + 1]")
print("\n".join(a + b))
import sys; print("NOTs per round:", t1, file=sys.stderr)
print("complemented lanes:", sorted(P), file=sys.stderr)
