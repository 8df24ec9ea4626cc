function [a, b, c] = exthree(x)
a = x;
b = 2*x;
c = 3*x
