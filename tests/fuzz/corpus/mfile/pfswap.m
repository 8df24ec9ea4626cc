function [b, a] = pfswap(a, b)
