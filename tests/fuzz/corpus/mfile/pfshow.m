function pfshow(x)
x
y = 2 * x
disp('shown')
