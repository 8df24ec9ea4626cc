function y = qvlogin(x)
y = 1;
