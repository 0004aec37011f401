# Drummock: the moving parts. Each action lists its steps; a step turns or moves one
# part from its rest pose (txyz and axis about marker points of the part's model).
set actions {
{ strike strike 1
{ txyz stick 0 0 -13 0 0 0 9001 }
}
{ kick kick 2
{ txyz pedal -10 0 0 0 0 0 9001 }
{ noreverse pedal }
{ delay 16 0 16 0 }
{ move shell 0 0 -20 0 0 0 }
}
{ spin spin 3
{ axis cymbal 10 0 180 0 0 0 9001 9002 }
}
{ raise raise 4
{ move cymbal 0 50 0 0 0 0 }
{ also post }
}
{ turn turn 5
{ xyz shell 0 35 0 0 0 0 }
}
}
