function [a, b] = pfnargs(x, y, z)
a = nargin;
b = nargout;
