function [y, z] = exnoout(x)
y = x + 1;
