function y = scdbl(x)
y = 2 * x;
