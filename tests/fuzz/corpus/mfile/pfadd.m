function s = pfadd(a, b)
% the sum of two values
s = a + b;
