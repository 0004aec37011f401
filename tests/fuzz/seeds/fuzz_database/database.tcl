# Drummock: the parts tree, depth first. A part line gives the display name in braces,
# the id (it names the part's models and image), twelve reserved words and the number of
# children; the lines after a part with children are its children.
set kit Drummock
set version 1
{ {Drummock} drummock 0 0 0 0 0 0 0 0 0 0 0 0 4 }
{ {Drum Shell} shell 0 0 0 0 0 0 0 0 0 0 0 0 3 }
{ {Barrel} barrel 0 0 0 0 0 0 0 0 0 0 0 0 0 }
{ {Drum Head} head 0 0 0 0 0 0 0 0 0 0 0 0 0 }
{ {Hoop} hoop 0 0 0 0 0 0 0 0 0 0 0 0 0 }
{ {Cymbal Stand} stand 0 0 0 0 0 0 0 0 0 0 0 0 3 }
{ {Stand Base} base 0 0 0 0 0 0 0 0 0 0 0 0 0 }
{ {Stand Post} post 0 0 0 0 0 0 0 0 0 0 0 0 0 }
{ {Cymbal} cymbal 0 0 0 0 0 0 0 0 0 0 0 0 0 }
{ {Bass Pedal} pedal 0 0 0 0 0 0 0 0 0 0 0 0 0 }
{ {Drum Stick} stick 0 0 0 0 0 0 0 0 0 0 0 0 0 }
