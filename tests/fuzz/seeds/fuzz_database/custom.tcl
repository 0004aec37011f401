# Drummock: display settings
modelr 1 background 0
modelr 2 background 0
