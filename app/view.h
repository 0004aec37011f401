// The application's view: the camera of an opened assembly, the fit to the scene, the projection and
// the render options' defaults.
#pragma once

// The camera at its start for an opened assembly.
void viewResetCamera();
// Fits the view to the scene size.
void viewFitScene();
// The toolkit's projection.
void viewApplyProjection();
// The application's and the scene's render options at their defaults.
void viewSetRenderDefaults();
