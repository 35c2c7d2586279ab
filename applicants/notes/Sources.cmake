# The dated notes of applicants and the dialog that copies a note to another record.
list(APPEND APPLICANTS_SOURCES
  notes/AddDatedNoteFrm.cpp
  notes/AddDatedNoteFrm.h
  notes/NoteCopyCandidates.cpp
  notes/NoteCopyCandidates.h
  notes/ProspectNotes.cpp
  notes/ProspectNotes.h
)
