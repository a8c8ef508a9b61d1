"""Eased progress of every easing curve at a few points, worked out from the
curves' formulas in double precision: the oracle of the tweener tests.
Prints "name easing p value" lines."""

import math

S = 1.70158


def quad(a):
    def f(e, p):
        if e == "in":
            return p * (a * p + 1 - a)
        if e == "out":
            return -p * (a * p - 1 - a)
        q = 2 * p
        if q < 1:
            return 0.5 * q * (a * q + 1 - a)
        u = q - 1
        return 0.5 - 0.5 * u * (a * u - 1 - a)
    return f


def cubic(e, p):
    if e == "in":
        return p ** 3
    if e == "out":
        return (p - 1) ** 3 + 1
    q = 2 * p
    return 0.5 * q ** 3 if q < 1 else 0.5 * ((q - 2) ** 3 + 2)


def sine(e, p):
    x = p * math.pi
    if e == "in":
        return 1 - math.cos(x / 2)
    if e == "out":
        return math.sin(x / 2)
    return 0.5 * (1 - math.cos(x))


def circle(e, p):
    if e == "in":
        return -(math.sqrt(1 - p * p) - 1)
    if e == "out":
        return math.sqrt(1 - (p - 1) ** 2)
    q = 2 * p
    if q < 1:
        return -0.5 * (math.sqrt(1 - q * q) - 1)
    return 0.5 * (math.sqrt(1 - (q - 2) ** 2) + 1)


def back(e, p):
    if e == "in":
        return p * p * ((S + 1) * p - S)
    if e == "out":
        u = p - 1
        return u * u * ((S + 1) * u + S) + 1
    s = S * 1.525
    q = 2 * p
    if q < 1:
        return 0.5 * q * q * ((s + 1) * q - s)
    u = q - 2
    return 0.5 * (u * u * ((s + 1) * u + s) + 2)


def bounce_out(u):
    if u < 1 / 2.75:
        return 7.5625 * u * u
    if u < 2 / 2.75:
        u -= 1.5 / 2.75
        return 7.5625 * u * u + 0.75
    if u < 2.5 / 2.75:
        u -= 2.25 / 2.75
        return 7.5625 * u * u + 0.9375
    u -= 2.625 / 2.75
    return 7.5625 * u * u + 0.984375


def bounce(e, p):
    if e == "in":
        return 1 - bounce_out(1 - p)
    if e == "out":
        return bounce_out(p)
    if p < 0.5:
        return (1 - bounce_out(1 - 2 * p)) / 2
    return bounce_out(2 * p - 1) / 2 + 0.5


def elastic(amplitude, period):
    def shape(period):
        if amplitude == 0 or amplitude < 1:
            return 1.0, period / 4
        return amplitude, period / (2 * math.pi) * math.asin(1 / amplitude)

    def f(e, p):
        if p == 0:
            return 0.0
        if p == 1:
            return 1.0
        if e == "in":
            a, s = shape(period or 0.3)
            u = p - 1
            return -a * 2 ** (10 * u) * math.sin((u - s) * 2 * math.pi / (period or 0.3))
        if e == "out":
            a, s = shape(period or 0.3)
            return 1 + a * 2 ** (-10 * p) * math.sin((p - s) * 2 * math.pi / (period or 0.3))
        P = period or 0.3 * 1.5
        a, s = shape(P)
        u = 2 * p - 1
        wave = math.sin((u - s) * 2 * math.pi / P)
        if u < 0:
            return -0.5 * a * 2 ** (10 * u) * wave
        return 1 + 0.5 * a * 2 ** (-10 * u) * wave
    return f


CURVES = {
    "linear": lambda e, p: p,
    "quadratic": quad(1.0),
    "quadratic-a2": quad(2.0),
    "cubic": cubic,
    "sine": sine,
    "circle": circle,
    "back": back,
    "bounce": bounce,
    "elastic": elastic(0.0, 0.0),
    "elastic-a1.5-p0.4": elastic(1.5, 0.4),
}

for name, curve in CURVES.items():
    for easing in ("in", "out", "inout"):
        for p in (0.0, 0.25, 0.5, 0.75, 1.0):
            print(name, easing, p, repr(curve(easing, p)))
