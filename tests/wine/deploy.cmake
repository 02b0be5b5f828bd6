# Setups made by tevo-build as administrators deploy them: /S and /D=, exit
# codes, the full Uninstall entry, the product's own Start-menu folder, and a
# --classic setup that does none of it.
tevo_add_wine_test(wine_setup_deploy TIMEOUT 600
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/setup_deploy.py)
# The faults a deployment meets: a folder without a log, a failed upgrade, /S
# with an argument it does not understand, a root as the folder, paths typed
# unplain, a setup killed while it writes.
tevo_add_wine_test(wine_deploy_faults TIMEOUT 600
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/deploy_faults.py)
# Big applications: setups in the streamed form install what was packed, and
# one killed while it writes uninstalls completely.
tevo_add_wine_test(wine_big_applications TIMEOUT 600
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/big_applications.py)
