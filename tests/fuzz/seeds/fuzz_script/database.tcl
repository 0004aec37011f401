# kit database
part "Front Wheel" 12 -3.5 wheel.mod
  	
"" dropped
angle 90 1e5 +3 --2 1.2.3 .
été x#y
stop here
not reached
