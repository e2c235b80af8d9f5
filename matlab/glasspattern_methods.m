function text = glasspattern_methods(varargin)
%GLASSPATTERN_METHODS  A paragraph for a paper's methods section that reports the stimulus.
%   TEXT = GLASSPATTERN_METHODS('name', value, ...) takes the settings of GLASSPATTERN and
%   returns the paragraph the renderer's --methods prints for them: the program and version,
%   the canvas, the dipoles and their density, the dots, the flow, coherence and noise, in
%   degrees where a display is given, and every setting that differs from its default.
%
%   See also GLASSPATTERN.
  try
    text = glasspattern_engine('methods', varargin{:});
  catch err
    glasspattern_raise(err);
  end
end
