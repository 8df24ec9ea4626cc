function [p, q] = excount(a, b, c)
p = nargin;
q = nargout;
