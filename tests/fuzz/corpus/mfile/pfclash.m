function y = pfother(x)
y = -x;
