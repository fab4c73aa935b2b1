# Copies the dashboard page's files next to the executables afresh: cmake -DFROM=... -DTO=... -P this.
file(REMOVE_RECURSE ${TO})
if(EXISTS ${FROM})
  file(COPY ${FROM}/ DESTINATION ${TO})
endif()
